// The download list reader: "downloading_items", "completed_items" and "paused_items" as the
// preference store holds them, read with DownloadLists::parse (DownloadItem::fromJson per
// element). A list that reads must be written and read back unchanged, since the download
// service rewrites the lists on every change.
#include "downloaditem.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzzInput(data, size);
    const std::optional<QList<DownloadItem>> items = DownloadLists::parse(text);
    if (!items) {
        return 0;
    }
    const QByteArray written = DownloadLists::serialize(*items);
    const std::optional<QList<DownloadItem>> reread = DownloadLists::parse(written);
    fuzzCheck(reread.has_value(), "a written list reads again", written);
    fuzzCheck(*reread == *items, "a written list reads back unchanged", text + "\n -> " + written);
    fuzzCheck(DownloadLists::serialize(*reread) == written, "writing is stable", written);
    for (const DownloadItem &item : *items) {
        fuzzCheck(DownloadLists::indexOf(*items, item.id) >= 0, "every entry is found by its id", item.id.toUtf8());
    }
    return 0;
}
