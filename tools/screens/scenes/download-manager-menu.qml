// size: 1600x1000
// delay: 2600
// settle-after: 2000
// pref: downloading_items=text:[{"id":"3001","name":"暗影猎手","size":"3.1 GB","progress":0.42,"speed":"Failed: 服务器错误 (500)","icon":"https://cdn.example/shadow.png","status":3,"completedTime":null,"filePath":null,"downloadUrl":null,"fileName":null},{"id":"3002","name":"星海远征","size":"860 MB","progress":0.67,"speed":"5.2 MB/s","icon":"assets/images/logo.png","status":0,"completedTime":null,"filePath":null,"downloadUrl":"http://127.0.0.1:9/files/installers/star.exe?size=1000","fileName":"星海远征_2.0.exe"}]
// pref: completed_items=text:[{"id":"2001","name":"极速狂飙","size":"1.8 GB","progress":1.0,"speed":"","icon":"assets/images/logo.png","status":1,"completedTime":1709600820000,"filePath":"/tmp/downloads/极速狂飙_3.1.exe","downloadUrl":null,"fileName":null},{"id":"2002","name":"龙之传说","size":"4.5 GB","progress":1.0,"speed":"","icon":"assets/images/logo.png","status":1,"completedTime":1709283600000,"filePath":"/tmp/downloads/龙之传说_1.0.exe","downloadUrl":null,"fileName":null}]
// pref: paused_items=text:[{"id":"4001","name":"方块世界","size":"520 MB","progress":0.23,"speed":"","icon":"assets/images/logo.png","status":2,"completedTime":null,"filePath":null,"downloadUrl":"http://127.0.0.1:9/files/installers/cube.exe?size=1000","fileName":"方块世界_1.4.exe"}]
// pref: has_new_completed_items=bool:true
import QtQuick
import Lumora

// The download manager with entries in every state: two running transfers (stalled part-way on
// the local service), a failed one, one left running by an earlier run (found paused), finished
// and paused ones.
DownloadManagerPage {
    id: page
    Component.onCompleted: {
        const service = VelarinApp.downloadService;
        service.start("5001", "原神探索", "2.3 GB", "", service.resolveAddress("/files/stall?size=10000000&after=3400000"), "原神探索_4.2.exe");
        service.start("5002", "王者之路", "1.6 GB", "", service.resolveAddress("/files/stall?size=10000000&after=7800000"), "王者之路_1.1.exe");
        page.controller.loadDownloadData();
        page.openMenu();
    }
}
