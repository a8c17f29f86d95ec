// The real service keeps a cloud save in the very bytes it was posted in, repeated members and
// all. The game reads such a save as it always has: the last of a repeated member counts, as in
// every JSON file it reads.
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "tests/OnlineFixture.h"

namespace nookery::testing {
namespace {

class CloudSaveAsSentTest : public PacklessServiceFixture {
protected:
    void SetUp() override {
        PacklessServiceFixture::SetUp();
        start_server();
    }
    // One request to the service from outside the game; the status and the body.
    QPair<int, QByteArray> send(const QString& route, const QString& token, const QByteArray& body = {}) {
        QNetworkRequest request(QUrl(server->url() + route));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = body.isEmpty() ? manager.get(request) : manager.post(request, body);
        EXPECT_TRUE(wait_until([reply] { return reply->isFinished(); }));
        const QPair<int, QByteArray> answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                            reply->readAll()};
        reply->deleteLater();
        return answer;
    }
    QNetworkAccessManager manager;
};

TEST_F(CloudSaveAsSentTest, RepeatedMembersReadAsTheLastOfThem) {
    Main& game = start_online(server->url());
    run(game, [&] { game._qb_register("", "repeats@example.com", "password1", "password1", ""); });
    ASSERT_FALSE(game.qb_token.isEmpty()) << game.qb_last_status.toStdString();

    // Posted by another client, with members repeated.
    const QByteArray save = R"({"current_level":3,"highest_level":4,"current_level":7,"highest_level":12,)"
                            R"("completed_level_ids":["1"],"completed_level_ids":["1","2",5]})";
    ASSERT_EQ(send("/save", game.qb_token, R"({"app_slug":"nookery","save":)" + save + "}").first, 200);
    const auto stored = send("/save?app_slug=nookery", game.qb_token);
    ASSERT_EQ(stored.first, 200);
    EXPECT_TRUE(stored.second.contains(R"("save":)" + save + ",")) << "the service sends the save as posted";

    game.current_level = 1;
    game.highest_level = 1;
    game.completed_level_ids.clear();
    game._qb_download_cloud_save();
    // Applying it writes the progress, which uploads at once, then starts the loaded level.
    ASSERT_TRUE(wait_until([&] { return game.qb_pending_request == "save_post"; }));
    EXPECT_EQ(message(game), "Cloud save loaded.");
    EXPECT_EQ(game.current_level, 7);
    EXPECT_EQ(game.highest_level, 12);
    EXPECT_EQ(game.completed_level_ids, (QVariantList{QStringLiteral("1"), QStringLiteral("2"), qlonglong(5)}));
    ASSERT_TRUE(wait_idle(game));
    const Json file = data_json(SAVE_PATH);
    EXPECT_EQ(file["current_level"], 7);
    EXPECT_EQ(file["highest_level"], 12);
}

}  // namespace
}  // namespace nookery::testing
