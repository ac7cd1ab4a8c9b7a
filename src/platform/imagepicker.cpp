/*
 * Turns choosing a picture into one awaitable call. A function set for tests answers first;
 * otherwise Windows blocks in the system dialog, while elsewhere pickImage emits dialogRequested
 * and suspends on m_reply until answer or cancel ends the wait. QML and C++ share one instance,
 * and so its pending state.
 */
#include "imagepicker.h"

#include <QJSEngine>
#include <iterator>

#ifdef Q_OS_WIN
#include <commdlg.h>
#include <qt_windows.h>
#ifdef _MSC_VER
#pragma comment(lib, "comdlg32.lib")
#endif
#endif

using namespace Qt::StringLiterals;

namespace
{
ImagePicker::Picker &testPicker()
{
    static ImagePicker::Picker picker;
    return picker;
}

#ifdef Q_OS_WIN
std::optional<QString> pickWithSystemDialog()
{
    // Zeroed because the dialog takes the buffer's initial text as the preselected file name.
    wchar_t path[32768] = {};
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = GetActiveWindow();
    // Pairs of label and pattern, each ended by a NUL, the list by a second one.
    static const wchar_t filter[] = L"图片 (*.jpg;*.jpeg;*.png;*.webp;*.gif;*.bmp)\0*.jpg;*.jpeg;*.png;*.webp;*.gif;*.bmp\0\0";
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = path;
    dialog.nMaxFile = static_cast<DWORD>(std::size(path));
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR;
    // False covers a cancelled dialog and a failed one alike; both count as nothing chosen.
    if (!GetOpenFileNameW(&dialog)) {
        return std::nullopt;
    }
    return QString::fromWCharArray(path);
}
#endif
}

ImagePicker *ImagePicker::instance()
{
    static ImagePicker *s_instance = new ImagePicker;
    return s_instance;
}

ImagePicker *ImagePicker::create(QQmlEngine *, QJSEngine *)
{
    ImagePicker *picker = instance();
    // Without this the QML engine could delete the singleton, which C++ callers still reach
    // through instance().
    QJSEngine::setObjectOwnership(picker, QJSEngine::CppOwnership);
    return picker;
}

ImagePicker::ImagePicker(QObject *parent)
    : QObject(parent)
{
}

QStringList ImagePicker::nameFilters()
{
    return { u"图片 (*.jpg *.jpeg *.png *.webp *.gif *.bmp)"_s };
}

void ImagePicker::setPickerForTesting(Picker picker)
{
    testPicker() = std::move(picker);
}

QCoro::Task<std::optional<QString>> ImagePicker::pickImage()
{
    if (testPicker()) {
        co_return testPicker()();
    }
#ifdef Q_OS_WIN
    co_return pickWithSystemDialog();
#else
    if (m_waiting) {
        // One chooser at a time; a second tap while it is open chooses nothing.
        co_return std::nullopt;
    }
    // Set before the signal: a directly connected handler may answer during the emit, and answer()
    // returns at once while m_waiting is false.
    m_waiting = true;
    m_reply = PendingReply<QString>();
    Q_EMIT dialogRequested();
    const std::optional<QString> path = co_await m_reply;
    // A URL that is not a local file arrives here as an empty path and becomes none.
    if (!path || path->isEmpty()) {
        co_return std::nullopt;
    }
    co_return path;
#endif
}

void ImagePicker::answer(const QUrl &file)
{
    if (!m_waiting) {
        return;
    }
    // Lowered before the reply is answered, so that whatever it resumes can start another pick.
    m_waiting = false;
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    m_reply.answer(path);
    Q_EMIT finished(path);
}

void ImagePicker::cancel()
{
    if (!m_waiting) {
        return;
    }
    m_waiting = false;
    m_reply.cancel();
    Q_EMIT finished(QString());
}
