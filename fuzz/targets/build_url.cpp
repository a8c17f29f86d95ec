// The URL of a request: the base address, the route and the route mode come from the input.
// In clean mode the URL is the base and the route; in index.php mode the route's path travels
// percent-encoded in "route" and decodes back to itself, and its query follows unchanged.
#include <QUrl>

#include "fuzz/FuzzSupport.h"

using namespace nookery;

namespace {
bool unreserved_or_escape(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isLetterOrNumber() && c.unicode() < 128) continue;
        if (c == '-' || c == '.' || c == '_' || c == '~') continue;
        if (c == '%' && i + 2 < text.size() && QStringLiteral("0123456789ABCDEF").contains(text[i + 1]) &&
            QStringLiteral("0123456789ABCDEF").contains(text[i + 2])) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool query_routes = data[0] & 1;
    const QByteArray rest = fuzz::bytes_of(data + 1, size - 1);
    // The base and the route are split at the first NUL byte.
    const qsizetype cut = rest.indexOf('\0');
    const QString base = QString::fromUtf8(cut < 0 ? QByteArray("http://127.0.0.1/api") : rest.left(cut));
    const QString route = QString::fromUtf8(cut < 0 ? rest : rest.mid(cut + 1));

    static const MainSettings defaults = fuzz::Sandbox().make_game()->settings;
    // The settings are fixed at construction, so a controller of its own carries the fuzzed base.
    MainSettings settings = defaults;
    settings.api_base = base;
    Main controller(settings);
    controller.qb_use_query_routes = query_routes;
    const QString url = controller._qb_build_url(route);
    (void)QUrl(url, QUrl::StrictMode).isValid();

    const QString full = route.startsWith('/') ? route : '/' + route;
    if (!url.startsWith(base)) fuzz::fail("the URL does not start with the base", url);
    if (!query_routes) {
        if (url != base + full) fuzz::fail("a clean URL is not the base and the route", url);
        return 0;
    }
    const QString prefix = base + QStringLiteral("/index.php?route=");
    if (!url.startsWith(prefix)) fuzz::fail("no route parameter", url);
    const qsizetype mark = full.indexOf('?');
    const QString path = mark < 0 ? full : full.left(mark);
    const QString query = mark < 0 ? QString() : full.mid(mark + 1);
    const QString after = url.mid(prefix.size());
    const QString encoded = query.isEmpty() ? after : after.left(after.size() - query.size() - 1);
    if (!query.isEmpty() && after != encoded + '&' + query) fuzz::fail("the query did not follow unchanged", url);
    if (!unreserved_or_escape(encoded)) fuzz::fail("the route is not fully encoded", encoded);
    if (QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toLatin1())) != path)
        fuzz::fail("the route does not decode back to its path", url);
    return 0;
}
