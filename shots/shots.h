// varnel_shots: pictures of the screens and sheets of the tabs, for a person to look at (light and
// dark, wide and narrow, left to right and right to left). A developer runs it by hand:
//   build/release/shots/varnel_shots OUTPUT_FOLDER [till] [products] [sales] [settings]
// It writes PNG files into a folder of each area under OUTPUT_FOLDER; every area when none is named.
#pragma once

#include <QString>
#include <string>

namespace varnel::shots {

// The folder of the area under the output folder, made when missing.
QString areaFolder(const QString& output, const char* area);

void tillShots(const QString& output);
void productsShots(const QString& output);
void salesShots(const QString& output);
void settingsShots(const QString& output);

}  // namespace varnel::shots
