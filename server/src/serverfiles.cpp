#include "servercontext.h"
#include "serversockets.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <thread>

// Installer bodies and the failure cases a download client must survive. Every body is
// generated: byte i is (i * 131 + 7) & 0xFF, so a test can check any range without a copy, and a
// body of gigabytes costs no memory.

namespace
{

// One write to the socket per MiB: at a few GB/s over loopback, 64 KiB writes spent their time
// in system calls and in waking the reader for each of them.
constexpr std::size_t chunkSize = 1024 * 1024;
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

void logFileRequest(ServerContext &ctx, const httplib::Request &req, int status, std::uint64_t bytes)
{
    std::string line = req.method + " " + req.path + " range=" + req.get_header_value("Range") + " if-range=" + req.get_header_value("If-Range").substr(0, 80)
        + " -> " + std::to_string(status) + " " + std::to_string(bytes);
    const std::lock_guard lock(ctx.fileLogMutex);
    ctx.fileLog.push_back(std::move(line));
    while (ctx.fileLog.size() > 200) {
        ctx.fileLog.pop_front();
    }
}

// Sends nothing until the client closes the connection (or ten minutes pass, or the service
// stops).
void waitForClientToLeave(ServerContext &ctx, int localPort, int remotePort)
{
    const int fd = serversockets::findConnection(localPort, remotePort);
    const auto deadline = std::chrono::steady_clock::now() + stallLimit;
    while (!ctx.stopping && std::chrono::steady_clock::now() < deadline && !(fd >= 0 && serversockets::peerClosed(fd))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// One range of "bytes=first-last", "bytes=first-" or "bytes=-suffix"; none for anything else
// (several ranges are answered with the whole file, which a client must accept).
struct ByteRange
{
    bool suffix = false;
    std::uint64_t first = 0;
    std::optional<std::uint64_t> last;
};

std::optional<ByteRange> parseRange(const std::string &header)
{
    const std::string prefix = "bytes=";
    if (header.compare(0, prefix.size(), prefix) != 0 || header.find(',') != std::string::npos) {
        return std::nullopt;
    }
    const std::string byteRange = header.substr(prefix.size());
    const auto dash = byteRange.find('-');
    if (dash == std::string::npos) {
        return std::nullopt;
    }
    const auto read = [](const std::string &text) -> std::optional<std::uint64_t> {
        std::uint64_t value = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) {
            return std::nullopt;
        }
        return value;
    };
    ByteRange range;
    const std::string a = byteRange.substr(0, dash);
    const std::string b = byteRange.substr(dash + 1);
    if (a.empty()) {
        const auto n = read(b);
        if (!n) {
            return std::nullopt;
        }
        range.suffix = true;
        range.first = *n;
        return range;
    }
    const auto first = read(a);
    if (!first) {
        return std::nullopt;
    }
    range.first = *first;
    if (!b.empty()) {
        range.last = read(b);
        if (!range.last || *range.last < *first) {
            return std::nullopt;
        }
    }
    return range;
}

// Serves generated installer bytes as a static file server would: "Accept-Ranges: bytes", a
// strong ETag that names the file's bytes, 206 for a satisfiable range (when an If-Range
// matches), 416 for one that starts past the end.
void serveInstaller(ServerContext &ctx, const httplib::Request &req, const std::string &name, std::uint64_t size, httplib::Response &res)
{
    const std::uint64_t revision = ctx.installerRevision + number(req, "rev", 0).value_or(0);
    const std::string etag = "\"" + safeFileName(name) + "-" + std::to_string(size) + "-" + std::to_string(revision) + "\"";
    // Ranges are answered here: the library's own handling sends a wrong length for a range
    // past the end and would cut a whole answer (If-Range mismatch) to the range as well.
    const_cast<httplib::Request &>(req).ranges.clear();
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("ETag", etag);
    res.set_header("Content-Disposition", "attachment; filename=\"" + safeFileName(name) + "\"");
    std::uint64_t first = 0;
    std::uint64_t length = size;
    const std::string rangeHeader = req.get_header_value("Range");
    const bool validatorHolds = !req.has_header("If-Range") || req.get_header_value("If-Range") == etag;
    if (const auto range = parseRange(rangeHeader); range && validatorHolds) {
        if (range->suffix) {
            first = size - std::min(range->first, size);
        } else {
            first = range->first;
        }
        if (first >= size || (range->suffix && range->first == 0)) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            res.set_content("", "text/plain");
            logFileRequest(ctx, req, 416, 0);
            return;
        }
        const std::uint64_t last = range->last ? std::min(*range->last, size - 1) : size - 1;
        length = last - first + 1;
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
    } else {
        res.status = 200;
    }
    logFileRequest(ctx, req, res.status, length);
    // Byte i of revision r is byte i + 37r of the base pattern: another revision, other bytes.
    const std::uint64_t shift = first + 37 * revision;
    // `hold=K`: the first K bytes are sent, the rest only after the client has gone (never, in
    // practice), so a test can stop a transfer at a known length: a client cannot have
    // received more, whatever its buffers hold. Only a first request (one without Range) is
    // held; the resume that follows gets its answer whole, a 200 start-over included.
    const std::uint64_t hold = rangeHeader.empty() ? number(req, "hold", 0).value_or(0) : 0;
    const std::size_t held = hold > 0 ? std::size_t(std::min(hold, length)) : std::size_t(length);
    res.set_content_provider(std::size_t(length), "application/octet-stream",
        [&ctx, shift, held, localPort = req.local_port, remotePort = req.remote_port](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            if (offset < held) {
                return !ctx.stopping && writeGenerated(sink, shift + offset, std::min(length, held - offset));
            }
            waitForClientToLeave(ctx, localPort, remotePort);
            return false;
        });
}

} // namespace

void registerFileRoutes(httplib::Server &server, ServerContext &ctx)
{
    server.Get(R"(/files/installers/([^/]+))", [&ctx](const httplib::Request &req, httplib::Response &res) {
        if (const auto size = sizeParam(req, res)) {
            serveInstaller(ctx, req, req.matches[1], *size, res);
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
            serveInstaller(ctx, req, "redirected.exe", *size, res);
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
                waitForClientToLeave(ctx, localPort, remotePort);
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

    // Replaces every installer by another revision (other bytes, another ETag).
    server.Post("/files/revise", [&ctx](const httplib::Request &, httplib::Response &res) {
        ++ctx.installerRevision;
        res.set_content("revision " + std::to_string(ctx.installerRevision.load()) + "\n", "text/plain");
    });

    // The installer requests seen, one per line, oldest first.
    server.Get("/files/log", [&ctx](const httplib::Request &, httplib::Response &res) {
        std::string text;
        {
            const std::lock_guard lock(ctx.fileLogMutex);
            for (const std::string &line : ctx.fileLog) {
                text += line + "\n";
            }
        }
        res.set_content(text, "text/plain");
    });

    // Answers a download client must survive without a corrupt file or an endless loop:
    //   wrongrange  a 206 whose Content-Range starts one byte after the asked offset
    //   unasked     a 206 of the whole file even without a Range header
    //   hugeetag    the installer with a 10 KB ETag, ranges honoured
    //   empty206    a 206 with the asked range in Content-Range and no bytes at all
    server.Get(R"(/files/odd/(wrongrange|unasked|hugeetag|empty206))", [&ctx](const httplib::Request &req, httplib::Response &res) {
        const auto size = sizeParam(req, res);
        if (!size || *size == 0) {
            return;
        }
        const std::string kind = req.matches[1];
        const_cast<httplib::Request &>(req).ranges.clear();
        const auto range = parseRange(req.get_header_value("Range"));
        std::uint64_t first = range && !range->suffix ? std::min(range->first, *size - 1) : 0;
        const std::string etag = kind == "hugeetag" ? "\"" + std::string(10 * 1024, 'e') + "\"" : "\"odd-" + kind + "\"";
        res.set_header("ETag", etag);
        res.set_header("Accept-Ranges", "bytes");
        if (kind == "hugeetag" && !range) {
            serveInstaller(ctx, req, "hugeetag.exe", *size, res);
            res.set_header("ETag", etag);
            return;
        }
        if (kind == "wrongrange" && range) {
            first += 1;
        }
        if (kind == "empty206") {
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(*size - 1) + "/" + std::to_string(*size));
            res.set_content("", "application/octet-stream");
            logFileRequest(ctx, req, 206, 0);
            return;
        }
        if (!range && kind != "unasked") {
            res.status = 200;
            first = 0;
        } else {
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(*size - 1) + "/" + std::to_string(*size));
        }
        const std::uint64_t length = *size - first;
        logFileRequest(ctx, req, res.status, length);
        res.set_content_provider(
            std::size_t(length), "application/octet-stream", [&ctx, first](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                return !ctx.stopping && writeGenerated(sink, first + offset, length);
            });
    });
}
