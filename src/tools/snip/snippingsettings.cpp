#include "tools/snip/snippingsettings.h"

#include "core/data/json.h"

QString SnippingSettings::defaultSaveName()
{
    return QStringLiteral("Brimlet_$yyyy-MM-dd_HH-mm-ss$.png");
}

SnippingSettings SnippingSettings::load(const JSON& config)
{
    SnippingSettings s;
    s.hex = config.getBool("hex", s.hex);
    s.upperHex = config.getBool("upperHex", s.upperHex);
    s.hideSharp = config.getBool("hideSharp", s.hideSharp);
    s.detectWindow = config.getBool("detectWindow", s.detectWindow);
    s.detectChildWindow = config.getBool("detectChildWindow", s.detectChildWindow);
    s.saveName = config.getString(QStringLiteral("saveName"), s.saveName);
    return s;
}

void SnippingSettings::save(JSON& config) const
{
    config.put("upperHex", upperHex);
    config.put("hideSharp", hideSharp);
    config.put("detectWindow", detectWindow);
    config.put("detectChildWindow", detectChildWindow);
    config.put("saveName", saveName);
}

void SnippingSettings::saveHex(JSON& config, bool hex)
{
    config.put("hex", hex);
}
