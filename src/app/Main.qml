pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumora

ApplicationWindow {
    id: window

    // The first screen; the screen tool opens another one here.
    property url startUrl: Navigation.routeUrl("/")
    property var startProperties: ({})
    // False while a window that opens on the splash screen has not drawn its first frame
    // (Startup::loadMainWindow): the splash draws in fixed colours, and reading the selected
    // theme opens the preference store. Until then the window takes the dark theme, which is
    // also the theme manager's own until it has read the stored choice.
    property bool themed: true
    readonly property themeData theme: window.themed ? ThemeManager.currentTheme : AppTheme.darkTheme

    width: 1600
    height: 1000
    minimumWidth: 1200
    minimumHeight: 800
    title: VelarinApp.title
    color: window.theme.background
    font.family: AppTheme.fontFamily

    Material.theme: window.theme.dark ? Material.Dark : Material.Light
    Material.primary: AppPalette.primary
    Material.accent: AppPalette.primary
    Material.background: window.theme.background
    Material.foreground: window.theme.text

    Behavior on color {
        ColorAnimation {
            duration: 200
        }
    }

    StackView {
        id: stack
        objectName: "navigationStack"

        // Request numbers of the screens on the stack, bottom first (0: nobody awaits it).
        property var requestIds: []
        property int transition: Navigation.SlideFromRight

        // Pops asked for while the stack changes or a transition runs (a screen that closes
        // itself as it opens): the StackView refuses them then, so they wait for it to end.
        property var waitingPops: []
        property bool changing: false
        // Request number of the youth mode gate opened above the running program (0: none).
        property int gateId: 0

        function gateOnTop() {
            return stack.gateId !== 0 && stack.requestIds.length > 0 && stack.requestIds[stack.requestIds.length - 1] === stack.gateId;
        }
        function forgetGate() {
            if (stack.gateId !== 0) {
                stack.gateId = 0;
                Navigation.reportYouthGateClosed();
            }
        }

        function closeTop(result) {
            const id = requestIds.pop();
            Navigation.reportClosed(id, result);
        }
        function popNow(result) {
            // The gate over a run is closed only by itself.
            if (stack.gateOnTop())
                return;
            if (stack.depth > 1) {
                stack.closeTop(result);
                stack.pop();
            }
        }
        function flushPops() {
            while (!stack.busy && !stack.changing && stack.waitingPops.length > 0)
                stack.popNow(stack.waitingPops.shift());
        }
        onBusyChanged: flushPops()

        anchors.fill: parent
        focus: true
        onDepthChanged: Navigation.reportDepth(depth)

        pushEnter: Transition {
            NumberAnimation {
                property: stack.transition === Navigation.Fade ? "opacity" : "x"
                from: stack.transition === Navigation.Fade ? 0 : stack.width
                to: 0
                duration: stack.transition === Navigation.Fade ? 500 : 300
                easing.type: Easing.OutCubic
            }
            NumberAnimation {
                property: "opacity"
                from: 0.999
                to: 1
                duration: stack.transition === Navigation.Fade ? 0 : 300
            }
        }
        pushExit: Transition {
            NumberAnimation {
                property: "opacity"
                from: 1
                to: 1
                duration: 300
            }
        }
        popEnter: Transition {
            NumberAnimation {
                property: "opacity"
                from: 1
                to: 1
                duration: 300
            }
        }
        popExit: Transition {
            NumberAnimation {
                property: "x"
                from: 0
                to: stack.width
                duration: 300
                easing.type: Easing.InCubic
            }
        }
        replaceEnter: Transition {
            NumberAnimation {
                property: "opacity"
                from: 0
                to: 1
                duration: 500
                easing.type: Easing.InOutQuad
            }
        }
        replaceExit: Transition {
            NumberAnimation {
                property: "opacity"
                from: 1
                to: 0
                duration: 500
            }
        }

        Keys.onEscapePressed: event => {
            if (stack.depth > 1) {
                Navigation.pop(undefined);
                event.accepted = true;
            }
        }
    }

    // Alt+Left goes back as the back button does; never past the youth mode gate.
    Shortcut {
        sequences: [StandardKey.Back]
        enabled: stack.depth > 1 && !Navigation.youthGateOpen
        onActivated: Navigation.pop(undefined)
    }

    Connections {
        target: Navigation

        function onPushRequested(requestId, url, properties, transition) {
            stack.transition = transition;
            stack.requestIds.push(requestId);
            stack.changing = true;
            const pushed = stack.push(url, properties);
            stack.changing = false;
            if (!pushed)
                stack.closeTop(undefined);
            stack.flushPops();
        }
        function onReplaceRequested(requestId, url, properties, transition) {
            if (stack.gateOnTop()) {
                Navigation.reportClosed(requestId, undefined);
                return;
            }
            stack.transition = transition;
            if (stack.depth > 0) {
                stack.closeTop(undefined);
            }
            stack.requestIds.push(requestId);
            stack.changing = true;
            stack.replace(url, properties, transition === Navigation.Fade ? StackView.ReplaceTransition : StackView.PushTransition);
            stack.changing = false;
            stack.flushPops();
        }
        function onYouthGateRequested(requestId, url, properties) {
            Navigation.closePopups(stack);
            stack.requestIds.push(requestId);
            stack.gateId = requestId;
            stack.changing = true;
            // At once, over whatever was shown; the gate's own entrance animation follows.
            const pushed = stack.push(url, properties, StackView.Immediate);
            stack.changing = false;
            if (!pushed) {
                stack.closeTop(undefined);
                stack.forgetGate();
            }
            stack.flushPops();
        }
        function onYouthGateCloseRequested() {
            if (!stack.gateOnTop())
                return;
            stack.gateId = 0;
            stack.waitingPops.push(undefined);
            stack.flushPops();
            Navigation.reportYouthGateClosed();
        }
        function onPopRequested(result) {
            stack.waitingPops.push(result);
            stack.flushPops();
        }
        function onClearAndOpenRequested(requestId, url, properties) {
            stack.forgetGate();
            stack.waitingPops = [];
            while (stack.requestIds.length > 0) {
                stack.closeTop(undefined);
            }
            stack.requestIds.push(requestId);
            stack.changing = true;
            stack.clear(StackView.Immediate);
            stack.push(url, properties, StackView.Immediate);
            stack.changing = false;
            stack.flushPops();
        }
    }

    // Created with the first message, so the first frame does not wait for it. It lives in the
    // overlay above dialogs and sheets, so a message about a dialog's input is not dimmed.
    Loader {
        parent: Overlay.overlay
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        z: 1000
        active: MessageQueue.visible || item !== null
        // By URL: an inline component of this file is bound to its context and Qt 6.4 refuses
        // to create it in the overlay's.
        source: Navigation.pageUrl("MessageBar")
    }

    Component.onCompleted: {
        stack.requestIds.push(0);
        stack.push(window.startUrl, window.startProperties, StackView.Immediate);
    }
}
