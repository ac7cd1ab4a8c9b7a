// What the window benchmarks share: the generated catalogue they serve, the main window shown
// over an empty screen, reading the resident memory, and finding items by name.
#pragma once

#include "navigation.h"
#include "startup.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <functional>

namespace BenchSupport
{
using namespace Qt::StringLiterals;

// A catalogue of `count` games written to `dir` (names, categories, ratings and online games
// spread over it; every 97th featured), with a picture-less screenshot list so that the detail
// page shows its screenshot section. Empty when the file could not be written (a full folder).
inline QString writeCatalogue(const QString &dir, int count)
{
    static const QStringList categories { u"action"_s, u"adventure"_s, u"puzzle"_s, u"strategy"_s, u"racing"_s, u"sports"_s, u"casual"_s, u"rpg"_s,
        u"shooter"_s, u"simulation"_s, u"legend"_s };
    QJsonArray games;
    for (int i = 1; i <= count; ++i) {
        games.append(QJsonObject {
            { u"id"_s, i },
            { u"name"_s, u"游戏 %1 号"_s.arg(i) },
            { u"description"_s, u"第 %1 款游戏的介绍，带一点长度以便换行和省略。"_s.arg(i) },
            { u"category"_s, categories.at(i % categories.size()) },
            { u"rating"_s, (i % 50) / 10.0 },
            { u"downloads"_s, qint64(i) * 977 * 1000 % 200000000 },
            { u"size"_s, u"%1 MB"_s.arg(100 + i % 900) },
            { u"version"_s, u"1.%1"_s.arg(i % 10) },
            { u"developer"_s, u"工作室 %1"_s.arg(i % 37) },
            { u"releaseDate"_s, u"2024-01-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')) },
            { u"isFeatured"_s, i % 97 == 0 },
            { u"isOnlineGame"_s, i % 13 == 0 },
            { u"onlineGameUrl"_s, i % 13 == 0 ? QJsonValue(u"https://play.example/%1"_s.arg(i)) : QJsonValue() },
            { u"downloadUrl"_s, u"https://files.example/%1.exe"_s.arg(i) },
            { u"tags"_s, QJsonArray { u"标签"_s, u"tag%1"_s.arg(i % 7) } },
        });
    }
    const QString path = QDir(dir).filePath(u"games-%1.json"_s.arg(count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(games).toJson(QJsonDocument::Compact)) <= 0 || !file.flush()) {
        return {};
    }
    return path;
}

// A field of /proc/self/status in KiB ("VmRSS", "RssAnon", "RssFile", ...), -1 when unknown.
inline long statusKiB(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// The resident memory by mapping, largest first: file mappings by file name, the rest as
// "[heap]", "[stack]", "[anon]" and so on, in KiB.
inline QList<QPair<QString, long>> residentByMapping()
{
    QFile smaps(u"/proc/self/smaps"_s);
    if (!smaps.open(QIODevice::ReadOnly)) {
        return {};
    }
    QHash<QString, long> sizes;
    QString current;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words.at(0).contains('-') && !words.at(0).endsWith(':')) {
            const QString path = words.size() >= 6 ? QString::fromUtf8(words.mid(5).join(' ')) : u"[anon]"_s;
            current = path.startsWith(u'/') ? path.section(u'/', -1) : path;
        } else if (words.size() >= 2 && words.at(0) == "Rss:") {
            sizes[current] += words.at(1).toLong();
        }
    }
    QList<QPair<QString, long>> list;
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        list.append({ it.key(), it.value() });
    }
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return a.second > b.second;
    });
    return list;
}

inline void forEachItem(QQuickItem *root, const std::function<void(QQuickItem *)> &visit)
{
    if (!root) {
        return;
    }
    visit(root);
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        forEachItem(child, visit);
    }
}

inline QQuickItem *itemNamed(QQuickItem *root, const QString &name, bool visibleOnly = false)
{
    QQuickItem *found = nullptr;
    forEachItem(root, [&](QQuickItem *item) {
        if (!found && item->objectName() == name && (!visibleOnly || item->isVisible())) {
            found = item;
        }
    });
    return found;
}

// The program's window at 1600 x 1000 over an empty screen, for building sections into it one
// at a time; null when it did not load or show.
inline QQuickWindow *showWindowOverEmptyScreen(QQmlApplicationEngine &engine)
{
    QQuickWindow *window = Startup::loadMainWindow(engine, { { u"startUrl"_s, Navigation::instance()->pageUrl(u"PlaceholderPage"_s) } });
    if (!window) {
        return nullptr;
    }
    window->resize(1600, 1000);
    window->show();
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}
}
