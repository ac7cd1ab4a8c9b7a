#include "localservice.h"

#include <httplib.h>
#include <thread>

struct LocalService::Impl {
    Options options;
    httplib::Server server;
    std::thread thread;
    int port = -1;
};

LocalService::LocalService(Options options)
    : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
}

LocalService::~LocalService()
{
    stop();
}

int LocalService::start()
{
    d->server.Get("/api/v1/games", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(R"({"success":true,"data":[]})", "application/json");
    });
    d->port = d->options.port == 0 ? d->server.bind_to_any_port(d->options.host) : (d->server.bind_to_port(d->options.host, d->options.port) ? d->options.port : -1);
    if (d->port < 0) {
        return -1;
    }
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    return d->port;
}

void LocalService::stop()
{
    if (d->thread.joinable()) {
        d->server.stop();
        d->thread.join();
    }
}

int LocalService::port() const
{
    return d->port;
}

std::string LocalService::apiBase() const
{
    return "http://" + d->options.host + ":" + std::to_string(d->port) + "/api/v1";
}
