// The settings file names the Quillbay service. It is edited by hand, so every odd file must
// still leave a game that starts, with the built-in address where the file gives none.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Settings.h"
#include "tests/TestSupport.h"

namespace nookery {
namespace {

struct SettingsCase {
    const char* name;
    // Puts something at path (the folder is there already); nothing for a missing file.
    std::function<void(const QString& path)> make;
    QString api_base;  // "" stands for the built-in address
    QString ca_file;   // relative to the folder of the settings file; "" for none
};

void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

std::function<void(const QString&)> file_with(const QByteArray& content) {
    return [content](const QString& path) { write_file(path, content); };
}

class ServiceSettingsFile : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ServiceSettingsFile, GivesTheFilesValuesOrTheDefaults) {
    const SettingsCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("nookery.conf");
    if (c.make) c.make(path);

    const ServiceSettings settings = read_service_settings(path);
    EXPECT_EQ(settings.api_base, c.api_base.isEmpty() ? default_api_base() : c.api_base);
    EXPECT_EQ(settings.ca_file, c.ca_file.isEmpty() ? QString() : folder.filePath(c.ca_file));
}

const QByteArray LOCAL = "http://127.0.0.1:8787/quillbay/api/v1";

INSTANTIATE_TEST_SUITE_P(
    Settings, ServiceSettingsFile,
    ::testing::Values(
        SettingsCase{"MissingFile", nullptr, "", ""},
        SettingsCase{"DirectoryAtThePath", [](const QString& path) { QDir().mkpath(path); }, "", ""},
        // A named pipe nobody writes to: reading it would never end.
        SettingsCase{"PipeAtThePath",
                     [](const QString& path) { ASSERT_EQ(mkfifo(path.toLocal8Bit().constData(), 0600), 0); }, "", ""},
        SettingsCase{"EmptyFile", file_with(""), "", ""},
        SettingsCase{"ApiBase", file_with("[quillbay]\napi_base=" + LOCAL + "\n"), LOCAL, ""},
        SettingsCase{"TrailingSlash", file_with("[quillbay]\napi_base=" + LOCAL + "/\n"), LOCAL, ""},
        SettingsCase{"TrailingSlashes", file_with("[quillbay]\napi_base=" + LOCAL + "///\n"), LOCAL, ""},
        SettingsCase{"QuotedWithBlanks", file_with("[quillbay]\napi_base = \"  " + LOCAL + "/ \"\n"), LOCAL, ""},
        SettingsCase{"EmptyValue", file_with("[quillbay]\napi_base=\nca_file=\n"), "", ""},
        SettingsCase{"BlankValue", file_with("[quillbay]\napi_base=   \n"), "", ""},
        SettingsCase{"OnlySlashes", file_with("[quillbay]\napi_base=//\n"), "", ""},
        SettingsCase{"OtherGroupsOnly",
                     file_with("api_base=http://a.test\n[other]\napi_base=http://b.test\nca_file=x.pem\n"), "", ""},
        SettingsCase{"KeysAreCaseSensitive", file_with("[quillbay]\nAPI_BASE=http://a.test\n"), "", ""},
        SettingsCase{
            "AmongOtherGroups",
            file_with("[before]\nx=1\n[quillbay]\napi_base=http://a.test/v1\n[after]\napi_base=http://b.test\n"),
            "http://a.test/v1", ""},
        // Unquoted INI values with a comma read as a list; the address is the text as written.
        SettingsCase{"CommaInTheValue", file_with("[quillbay]\napi_base=http://a.test/x,y\n"), "http://a.test/x,y", ""},
        SettingsCase{"CaFileRelative", file_with("[quillbay]\nca_file=certs/local.pem\n"), "", "certs/local.pem"},
        SettingsCase{"CaFileWithApiBase", file_with("[quillbay]\napi_base=" + LOCAL + "\nca_file=./ca.pem\n"), LOCAL,
                     "ca.pem"},
        SettingsCase{"BinaryGarbage", file_with(QByteArray("\0\xff\xfe[\x01=\n\0\0=\x80", 11).repeated(500)), "", ""},
        SettingsCase{"UnclosedGroup", file_with("[quillbay\napi_base=http://a.test\n"), "", ""},
        // Far larger than any settings file: not read at all, even with a good value at the top.
        SettingsCase{"HugeFile", file_with("[quillbay]\napi_base=http://a.test\n;" + QByteArray(3 << 20, 'x') + "\n"),
                     "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceSettings, AbsoluteAndHomeCaFiles) {
    QTemporaryDir folder;
    const QString path = folder.filePath("nookery.conf");
    write_file(path, "[quillbay]\nca_file=/etc/ssl/extra.pem\n");
    EXPECT_EQ(read_service_settings(path).ca_file, "/etc/ssl/extra.pem");
    write_file(path, "[quillbay]\nca_file=~/certs/extra.pem\n");
    EXPECT_EQ(read_service_settings(path).ca_file, QDir::homePath() + "/certs/extra.pem");
}

TEST(ServiceSettings, AFileThatCannotBeReadGivesTheDefaults) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    QTemporaryDir folder;
    const QString path = folder.filePath("nookery.conf");
    write_file(path, "[quillbay]\napi_base=http://a.test\n");
    ASSERT_EQ(chmod(path.toLocal8Bit().constData(), 0), 0);
    EXPECT_EQ(read_service_settings(path).api_base, default_api_base());
}

TEST(ServiceSettings, TheBuiltInAddressAndTheFilesPlace) {
    EXPECT_TRUE(default_api_base().startsWith("http")) << default_api_base().toStdString();
    EXPECT_FALSE(default_api_base().endsWith('/'));
    // The config folder, not the data folder or one named after the application.
    EXPECT_EQ(settings_file_path(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/nookery/nookery.conf");
}

}  // namespace
}  // namespace nookery
