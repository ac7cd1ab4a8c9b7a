/*
 * Runs an HTTP or HTTPS server inside the calling process. Starting prepares the database context,
 * configures the server, registers the routes against both, binds the port, then hands the accept
 * loop to one background thread while pool workers handle the connections. The listenEnded flag is
 * how that thread tells the starting and stopping code that the loop has returned. Stopping joins
 * the thread but keeps the context and port, so both can still be queried afterwards.
 */
#include "localservice.h"

#include "servercontext.h"
#include "serversockets.h"
#include "serverthreadpool.h"

#include <httplib.h>

#include <cstdio>
#include <thread>

#ifdef __linux__
#include <sys/socket.h>
#endif

namespace
{

// cpp-httplib listens with a backlog of 5; a burst of a few hundred clients connecting at once
// would have most SYNs dropped and retried seconds later. The listening socket is only reachable
// from a subclass, so widen the backlog there.
template<class Base>
class ListeningServer : public Base
{
public:
    using Base::Base;

    // Needs a bound socket: before the bind the descriptor is INVALID_SOCKET and the call does
    // nothing.
    void widenBacklog()
    {
#ifdef __linux__
        // On Linux a second listen() on a listening socket just replaces its backlog; the kernel
        // still caps 1024 at net.core.somaxconn.
        const auto fd = this->svr_sock_.load();
        if (fd != INVALID_SOCKET) {
            ::listen(fd, 1024);
        }
#endif
    }
};

using PlainServer = ListeningServer<httplib::Server>;
using TlsServer = ListeningServer<httplib::SSLServer>;

constexpr std::size_t maxBodyBytes = 8 * 1024 * 1024;

std::string originFor(const LocalService::Options &options, bool tls, int port)
{
    if (!options.publicOrigin.empty()) {
        return options.publicOrigin;
    }
    std::string host = options.host;
    if (host.empty() || host == "0.0.0.0") {
        host = "127.0.0.1";
    } else if (host == "::") {
        host = "[::1]";
    } else if (host.find(':') != std::string::npos && host.front() != '[') {
        // A bare IPv6 address needs brackets, or its colons would run into the port: "fe80::1"
        // becomes "[fe80::1]".
        host = "[" + host + "]";
    }
    return std::string(tls ? "https" : "http") + "://" + host + ":" + std::to_string(port);
}

} // namespace

struct LocalService::Impl
{
    Options options;
    // Declared before the server so that it is destroyed after it; the route handlers are
    // registered with a reference to this context.
    std::unique_ptr<ServerContext> ctx;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<bool> listenEnded { false };
    int port = -1;
    bool tls = false;
};

LocalService::LocalService(Options options)
    : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
}

LocalService::~LocalService()
{
    // Destroying a std::thread that is still joinable terminates the process.
    stop();
}

int LocalService::start()
{
    // A running service is left alone and reports the port it already has.
    if (d->thread.joinable()) {
        return d->port;
    }
    try {
        d->ctx = std::make_unique<ServerContext>(d->options);
        createSchema(*d->ctx);
        seedDatabase(*d->ctx);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lumora-server: %s\n", e.what());
        d->ctx.reset();
        return -1;
    }

    // Either file alone selects TLS, so a half-filled pair ends in an error rather than in plain
    // HTTP.
    d->tls = !d->options.certFile.empty() || !d->options.keyFile.empty();
    if (d->tls) {
        auto server = std::make_unique<TlsServer>(d->options.certFile.c_str(), d->options.keyFile.c_str());
        if (!server->is_valid()) {
            std::fprintf(stderr, "lumora-server: cannot use certificate %s with key %s\n", d->options.certFile.c_str(), d->options.keyFile.c_str());
            return -1;
        }
        d->server = std::move(server);
    } else {
        d->server = std::make_unique<PlainServer>();
    }
    httplib::Server &server = *d->server;
    ServerContext &ctx = *d->ctx;

    // Zero or a negative setting still gives one worker.
    const auto threads = std::size_t(std::max(1, d->options.workerThreads));
    server.new_task_queue = [threads] {
        return new ServerThreadPool(threads);
    };
    server.set_read_timeout(30);
    server.set_write_timeout(30);
    server.set_keep_alive_timeout(5);
    server.set_payload_max_length(maxBodyBytes);
    server.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
        std::string what = "unknown";
        // Rethrowing is the only way to reach the message; anything not derived from
        // std::exception stays "unknown". The text goes to stderr only, and the client gets a
        // generic answer.
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "lumora-server: request failed: %s\n", what.c_str());
        serverhttp::sendError(res, 500, "服务器内部错误", "请稍后再试", "INTERNAL_ERROR");
    });
    // Answers without a body of their own (no route, a body over the limit, a request the
    // library could not read) still get the JSON envelope.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        // An answer that already has a body or streams its content keeps it.
        if (!res.body.empty() || res.content_provider_) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (res.status == 404) {
            serverhttp::sendError(res, 404, "接口不存在", "请求的地址不存在", "NOT_FOUND");
        } else if (res.status == 413) {
            // The library's 413 reaches the client as status 400; the code PAYLOAD_TOO_LARGE tells
            // it apart from other bad requests.
            serverhttp::sendError(res, 400, "请求内容过大", "请求内容不能超过8MB", "PAYLOAD_TOO_LARGE");
        } else if (res.status < 500) {
            serverhttp::sendError(res, res.status, "请求无效", "请求无法处理", "BAD_REQUEST");
        } else {
            serverhttp::sendError(res, res.status, "服务器内部错误", "请稍后再试", "INTERNAL_ERROR");
        }
        return httplib::Server::HandlerResponse::Handled;
    }));

    registerCatalogueRoutes(server, ctx);
    registerAccountRoutes(server, ctx);
    registerFileRoutes(server, ctx);

    if (d->options.port == 0) {
        d->port = server.bind_to_any_port(d->options.host);
    } else {
        d->port = server.bind_to_port(d->options.host, d->options.port) ? d->options.port : -1;
    }
    if (d->port < 0) {
        std::fprintf(stderr, "lumora-server: cannot listen on %s:%d\n", d->options.host.c_str(), d->options.port);
        d->server.reset();
        return -1;
    }
    if (d->tls) {
        // The downcast matches the object created above because d->tls decided both.
        static_cast<TlsServer &>(server).widenBacklog();
    } else {
        static_cast<PlainServer &>(server).widenBacklog();
    }
    // Set after the bind, because port 0 is resolved only there, and before the thread starts, so
    // that no request is served without it.
    ctx.origin = originFor(d->options, d->tls, d->port);
    // Cleared before the thread starts: a value left from an earlier run would end the wait below
    // at once.
    d->listenEnded = false;
    d->thread = std::thread([this] {
        d->server->listen_after_bind();
        d->listenEnded = true;
    });
    // stop() only takes effect once the accept loop runs; waiting for it here also means the
    // caller may stop at once.
    while (!d->server->is_running() && !d->listenEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return d->port;
}

void LocalService::stop()
{
    if (!d->thread.joinable()) {
        return;
    }
    d->ctx->stopping = true;
    d->server->stop();
    // Workers idle in keep-alive waits would otherwise hold the pool for the whole keep-alive
    // timeout; shutting their sockets down ends them at once.
    while (!d->listenEnded) {
        // Looked up afresh on each pass, so a connection accepted after the previous one is shut
        // down too.
        for (const int fd : serversockets::acceptedConnections(d->port)) {
            serversockets::shutdownConnection(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    d->thread.join();
}

int LocalService::port() const
{
    return d->port;
}

std::string LocalService::origin() const
{
    return originFor(d->options, d->tls, d->port);
}

std::string LocalService::apiBase() const
{
    return origin() + "/api/v1";
}

std::string LocalService::lastSmsCode(const std::string &phone) const
{
    if (!d->ctx) {
        return {};
    }
    // Held until the return; the statement is declared later and so is finished before the lock is
    // released.
    auto lock = d->ctx->db.lock();
    auto st = d->ctx->db.prepare("SELECT code FROM sms_codes WHERE phone = ? ORDER BY id DESC LIMIT 1");
    st.bind(1, phone);
    return st.step() ? st.text(0) : std::string();
}
