#pragma once

#include <QByteArray>
#include <QUrl>
#include <QVariantMap>

class QQmlApplicationEngine;
class QQuickWindow;

// The start-up steps of the program, shared by the program, the screen tool and the
// start-up benchmark so that all three measure and show the same thing.
namespace Startup
{
// Qt Quick's renderer for the program's windows, before the first one exists: its software
// renderer when OpenGL is a software rasteriser, Qt's choice otherwise (OpenGL on a GPU,
// Direct3D on Windows). Part of configureApplication; an empty window that is to be set beside
// the program's calls it too.
void chooseRenderer();
// The OpenGL implementation's own name (GL_RENDERER, "llvmpipe (LLVM 15…)" under Xvfb), read
// through an offscreen context; empty when no context can be made.
[[nodiscard]] QByteArray openGLRenderer();

// Application names, the single en-US locale, the Material style and the bundled icon font.
// Call right after the QGuiApplication exists.
void configureApplication();

// configureApplication less what the splash screen's first frame does not draw with: the
// bundled icon font, which showMainWindow adds once that frame is drawn. The program's start.
void configureApplicationForSplash();

// The icon font from the program's resources (a Windows build has no other); once a process.
void addBundledFonts();

// Opens the preference store and the theme manager. The program leaves this to showMainWindow,
// after the first frame.
void openSharedState();

// Loads the main window into engine; initialProperties may set "startUrl" to open another
// first screen. Returns nullptr when the window could not be created. A window that opens on
// the splash screen reads the selected theme once its first frame is drawn: the splash draws
// in fixed colours, and the theme is stored in the preference store's database.
QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, const QVariantMap &initialProperties = {});

// Runs the event loop until the window is closed, then waits (a few seconds at most) for the
// writes that are still on their way to the credential store: a sign-out just before closing
// must not leave the old token behind. Returns the exit code.
int exec();

// Size 1600 x 1000, centred on the display under the pointer, minimum 1200 x 800, then
// shown, raised and given the keyboard focus. After the first frame: the bundled fonts, the
// preference store and the theme manager, and the stored sign-in token's read. Memory freed
// while drawing goes back to the system at rest.
void showMainWindow(QQuickWindow *window);

// Gives the memory freed while the window drew back to the system each time the window has
// drawn nothing for 1.5 s. Part of showMainWindow.
void releaseMemoryAtRest(QQuickWindow *window);
}
