#include "servercontext.h"
#include "serversockets.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <thread>

// Installer bodies and the failure cases a download client must survive. Every body is
// generated: byte i is (i * 131 + 7) & 0xFF, so a test can check any range without a copy, and a
// body of gigabytes costs no memory.

namespace
{

constexpr std::size_t chunkSize = 64 * 1024;
constexpr std::uint64_t defaultSize = 1024 * 1024;
constexpr std::uint64_t maxSize = 64ULL * 1024 * 1024 * 1024;
constexpr auto stallLimit = std::chrono::minutes(10);

// The pattern repeats every 256 bytes, so one chunk plus one period serves any offset.
const char *pattern()
{
    static const auto bytes = [] {
        std::array<char, chunkSize + 256> b {};
        for (std::size_t i = 0; i < b.size(); ++i) {
            b[i] = char((i * 131 + 7) & 0xFF);
        }
        return b;
    }();
    return bytes.data();
}

bool writeGenerated(httplib::DataSink &sink, std::size_t offset, std::size_t length)
{
    return sink.write(pattern() + offset % 256, std::min(length, chunkSize));
}

std::optional<std::uint64_t> number(const httplib::Request &req, const char *key, std::uint64_t fallback)
{
    if (!req.has_param(key)) {
        return fallback;
    }
    const std::string text = req.get_param_value(key);
    std::uint64_t value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value > maxSize) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> sizeParam(const httplib::Request &req, httplib::Response &res)
{
    const auto size = number(req, "size", defaultSize);
    if (!size) {
        res.status = 400;
        res.set_content("size must be a whole number of bytes up to 64 GiB\n", "text/plain");
    }
    return size;
}

std::string safeFileName(const std::string &name)
{
    std::string out;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        out += ok ? c : '_';
    }
    return out.empty() ? std::string("installer.bin") : out;
}

void serveInstaller(ServerContext &ctx, const std::string &name, std::uint64_t size, httplib::Response &res)
{
    res.set_header("Content-Disposition", "attachment; filename=\"" + safeFileName(name) + "\"");
    res.set_content_provider(std::size_t(size), "application/octet-stream", [&ctx](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
        return !ctx.stopping && writeGenerated(sink, offset, length);
    });
}

} // namespace

void registerFileRoutes(httplib::Server &server, ServerContext &ctx)
{
    server.Get(R"(/files/installers/([^/]+))", [&ctx](const httplib::Request &req, httplib::Response &res) {
        if (const auto size = sizeParam(req, res)) {
            serveInstaller(ctx, req.matches[1], *size, res);
        }
    });

    server.Get(R"(/files/status/(\d{3}))", [](const httplib::Request &req, httplib::Response &res) {
        const int code = std::stoi(req.matches[1]);
        if (code < 400 || code > 599) {
            res.status = 400;
            res.set_content("only 4xx and 5xx can be asked for\n", "text/plain");
            return;
        }
        res.status = code;
        res.set_content("status " + std::to_string(code) + "\n", "text/plain");
    });

    // /files/redirect/<n> answers with n redirects in a row before the body.
    server.Get(R"(/files/redirect/(\d{1,3}))", [&ctx](const httplib::Request &req, httplib::Response &res) {
        const auto size = sizeParam(req, res);
        if (!size) {
            return;
        }
        const int n = std::stoi(req.matches[1]);
        if (n == 0) {
            serveInstaller(ctx, "redirected.exe", *size, res);
            return;
        }
        const std::string query = req.has_param("size") ? "?size=" + std::to_string(*size) : std::string();
        const std::string next = n == 1 ? "/files/installers/redirected.exe" : "/files/redirect/" + std::to_string(n - 1);
        res.set_redirect(ctx.origin + next + query, 302);
    });

    server.Get("/files/nolength", [&ctx](const httplib::Request &req, httplib::Response &res) {
        const auto size = sizeParam(req, res);
        if (!size) {
            return;
        }
        res.set_chunked_content_provider("application/octet-stream", [&ctx, total = *size](std::size_t offset, httplib::DataSink &sink) {
            if (ctx.stopping) {
                return false;
            }
            if (offset >= total) {
                sink.done();
                return true;
            }
            return writeGenerated(sink, offset, std::size_t(total - offset));
        });
    });

    // Announces `size` bytes, sends `after` of them, then sends nothing until the client leaves
    // (or ten minutes pass, or the service stops).
    server.Get("/files/stall", [&ctx](const httplib::Request &req, httplib::Response &res) {
        const auto size = sizeParam(req, res);
        const auto after = number(req, "after", 0);
        if (!size || !after) {
            res.status = 400;
            return;
        }
        const std::size_t limit = std::size_t(std::min(*after, *size));
        res.set_content_provider(std::size_t(*size), "application/octet-stream",
            [&ctx, limit, localPort = req.local_port, remotePort = req.remote_port](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                if (offset < limit) {
                    return !ctx.stopping && writeGenerated(sink, offset, std::min(length, limit - offset));
                }
                const int fd = serversockets::findConnection(localPort, remotePort);
                const auto deadline = std::chrono::steady_clock::now() + stallLimit;
                while (!ctx.stopping && std::chrono::steady_clock::now() < deadline && !(fd >= 0 && serversockets::peerClosed(fd))) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                return false;
            });
    });

    // Announces `size` bytes, sends `after` of them, then drops the connection.
    server.Get("/files/cut", [&ctx](const httplib::Request &req, httplib::Response &res) {
        const auto size = sizeParam(req, res);
        const auto after = number(req, "after", 0);
        if (!size || !after) {
            res.status = 400;
            return;
        }
        const std::size_t limit = std::size_t(std::min(*after, *size));
        res.set_content_provider(
            std::size_t(*size), "application/octet-stream", [&ctx, limit](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                if (offset >= limit || ctx.stopping) {
                    return false;
                }
                return writeGenerated(sink, offset, std::min(length, limit - offset));
            });
    });
}
