// A script tool built from a package with a settings-like layout, for
// looking at it by hand in both themes. Not a test: run it under a real or
// virtual X server, or offscreen with --out.
//
//   tool_gallery [--dark] [--out window.png]
//
// HOME points at a temporary folder, so nothing of the user's is touched.

#include "script/host/jswindow.h"
#include "support/gallery.h"
#include "support/toolpackages.h"

namespace {

const QByteArray mainJs = R"(
var saved = 0;
function onSave(button) {
    saved++;
    ViewHelper.toast(getRes("Saved"), jsWindow);
}
function onName(input) {
    status.text = "Name: " + input.text;
}
function main() {
    jsWindow.inflaterLayout(":bpak/ui.json", mainView);
    jsWindow.themeChanged.connect(function (dark) {
        status.setStyleSheet(dark ? "#id{color:#9ecbff;}" : "#id{color:#1a5fb4;}");
    });
}
)";

const QByteArray uiJson = R"json({"type":"VLayout","margin":[16,12,16,12],"spacing":10,
 "theme":{"caption":"#id{font-weight:bold;font-size:11pt;}",
          "en":{"title":"Note settings","name":"Your name","hint":"Type a name"}},
 "ui":[
  {"type":"Text","id":"title","text":"@string:title","style":"@caption"},
  {"type":"HLayout","spacing":8,"ui":[
    {"type":"Text","text":"@string:name","minWidth":90,"align":"left|vcenter"},
    {"type":"Input1","id":"nameInput","hint":"@string:hint","change":"onName","weight":1}]},
  {"type":"HLayout","spacing":8,"ui":[
    {"type":"Text","text":"Font size","minWidth":90,"align":"left|vcenter"},
    {"type":"ComboView","edit":0,"weight":1}]},
  {"type":"CheckBox","text":"Start with the system","checked":1},
  {"type":"CheckBox","text":"Keep the window on top"},
  {"type":"Divider","height":"1px"},
  {"type":"Input","hint":"A longer text","height":60},
  {"type":"Text","id":"status","text":"Name: (none)"},
  {"type":"Stretch"},
  {"type":"HLayout","gravity":"end","ui":[
    {"type":"Button","text":"@app:Cancel"},
    {"type":"Button","id":"save","text":"@app:OK","click":"onSave"}]}]})json";

QWidget* buildWindow(bool)
{
    AppInfo info;
    info.id = 2900;
    info.name = QStringLiteral("Notes");
    info.icon = QStringLiteral(":res/svg/img.svg");
    testsupport::writeToolPackage(
        AppWindow::getAppPath(&info),
        testsupport::toolPackageFile(info.id, {{"main.js", mainJs}, {"ui.json", uiJson}}));
    auto* window = new JSWindow(&info, nullptr);
    if (!window->run()) {
        delete window;
        return nullptr;
    }
    window->resize(420, 380);
    return window;
}

} // namespace

int main(int argc, char* argv[])
{
    return testsupport::runGallery(argc, argv, buildWindow);
}
