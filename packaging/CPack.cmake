# Debian packages of the build: `make package` (or `cpack -G DEB` in the build folder) writes
# nookery_<version>-<revision>_<arch>.deb, the game, and quillbay-server_<version>-<revision>_<arch>.deb,
# the local service with its systemd unit. Library dependencies are computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nookery)
set(CPACK_PACKAGE_VENDOR "The Nookery developers")
set(CPACK_PACKAGE_CONTACT "The Nookery developers <developers@nookery.io>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${NOOKERY_DEBIAN_RELEASE})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://nookery.io/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
if(TARGET quillbay-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME nookery)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# Loaded as plugins, which dpkg-shlibdeps cannot see: the window system's platform plugin and the
# SVG decoder of the pictures.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "libqt6svg6, qt6-qpa-plugins")
# WebP pictures; colour emoji for items whose pictures are missing; a keyring for the account's token.
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS
  "qt6-image-formats-plugins, fonts-noto-color-emoji, libsecret-1-0, gnome-keyring | kwalletmanager")
set(CPACK_COMPONENT_GAME_DESCRIPTION "cosy single-screen sorting puzzle
Grocery items stand stacked in seven pantry shelf columns; tap a front item and
it goes straight into its category's bin. Streaks sweep a category at once, a
basket and three helps per level get you out of tight spots, and every full bin
uncovers part of the picture behind the board. Plays with a mouse, a touch
screen or the keyboard; an optional Quillbay account keeps a cloud save.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quillbay-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_COMPONENT_SERVER_DESCRIPTION "local Quillbay service for Nookery
Accounts, cloud saves and picture packs over HTTP(S), for playing Nookery
against a service of your own. Runs as the unprivileged user quillbay under
systemd, with its data in /var/lib/quillbay.")
# The maintainer scripts, and /etc/default/quillbay-server as a conffile: an upgrade keeps the
# administrator's options.
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  "${CMAKE_CURRENT_LIST_DIR}/debian/postinst;${CMAKE_CURRENT_LIST_DIR}/debian/prerm;${CMAKE_CURRENT_LIST_DIR}/debian/postrm;${CMAKE_CURRENT_LIST_DIR}/debian/conffiles")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
