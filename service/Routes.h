#pragma once
// The client's routes, one row per pending name: where it goes, how, how large an answer may be,
// what a busy channel does with it, and who handles its good answer. The channel reads nothing
// else, so a new route is its row here and its starter and handler on Main.
#include <span>

#include <QLatin1String>
#include <QString>

#include "service/Wire.h"

namespace nookery {

class Main;

// What becomes of a request asked for while another is in flight.
enum class QbWhenBusy {
    Refuse,  // "Server request already running: " and the running pending name; the request is lost
    Skip,    // dropped without a word
    Queue,   // its pack waits at the head of the download queue
};

struct QbRoute {
    QLatin1String pending;  // the pending name: it names the request in messages and statuses
    HttpMethod method;
    QLatin1String path;
    QLatin1String query_key;  // the route's one query parameter, or empty
    QbAnswerForm answer;
    qint64 body_limit;  // a longer answer is cut off as a transport failure
    QbWhenBusy when_busy;
    // A good answer, on the idle channel: a handler may start the next request at once.
    void (*handle)(Main& game, const QbReply& reply, const QString& pack_slug);
};

std::span<const QbRoute> qb_routes();
// The row of a pending name, or none.
const QbRoute* qb_route(const QString& pending_name);
// The route as its caller gives it to the channel: the path, then the query with its value
// percent-encoded when the route has one.
QString qb_route_target(const QbRoute& route, const QString& query_value = QString());

}  // namespace nookery
