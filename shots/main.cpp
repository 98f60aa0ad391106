/*
 * Command-line program that draws pictures of the chosen areas into an output folder. The area
 * names are checked against a table of functions before Qt starts, then fonts and theme are set
 * up, and the functions run in the order given. Wrong usage exits with 2, an output folder that
 * cannot be made with 1.
 */
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/qt_services.h"
#include "frame/theme.h"
#include "shots.h"

namespace varnel::shots {

QString areaFolder(const QString& output, const char* area) {
  const QString folder = QDir(output).filePath(QString::fromLatin1(area));
  QDir().mkpath(folder);
  return folder;
}

}  // namespace varnel::shots

int main(int argc, char** argv) {
  using namespace varnel::shots;
  const std::map<std::string, std::function<void(const QString&)>> areas = {
      {"till", tillShots}, {"products", productsShots}, {"sales", salesShots}, {"settings", settingsShots}};
  std::vector<std::string> chosen;
  for (int i = 2; i < argc; ++i) {
    // Setting argc to 0 ends this loop and also makes the check below fail, so one unknown name
    // stops the run before anything is drawn.
    if (!areas.contains(argv[i])) argc = 0;  // an unknown area: show the usage
    chosen.emplace_back(argv[i]);
  }
  if (argc < 2) {
    std::fputs("usage: varnel_shots OUTPUT_FOLDER [till] [products] [sales] [settings]\n", stderr);
    return 2;
  }
  if (chosen.empty()) chosen = {"till", "products", "sales", "settings"};

  // The pictures are drawn off screen, as the widget tests draw, unless a platform is asked for.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt picks its platform when this object is constructed, so the variable must be set before it.
  QApplication app(argc, argv);
  varnel::loadBundledFonts(QStringLiteral(VARNEL_SOURCE_DIR));
  varnel::applyTheme(varnel::lightTheme());
  const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  if (!QDir().mkpath(output)) {
    std::fprintf(stderr, "varnel_shots: cannot make %s\n", argv[1]);
    return 1;
  }
  for (const std::string& area : chosen) {
    std::printf("%s ...\n", area.c_str());
    // Flushed so that the area's name shows before its drawing starts, even when the output is
    // buffered.
    std::fflush(stdout);
    areas.at(area)(output);
  }
  std::printf("written under %s\n", output.toLocal8Bit().constData());
  return 0;
}
