// The shared interface layout: buttons that are shown together keep at least the interface's unit of spacing.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

constexpr float kUnit = 40;

struct Box {
    std::string name;
    float left, bottom, right, top;
};

// Buttons among the children shown at start of `parent`, centred-anchored as every panel's are; then the same for each child.
void checkSiblings(const nlohmann::json& parent, const std::string& path, std::vector<std::string>& faults) {
    if (!parent.contains("children")) return;
    std::vector<Box> buttons;
    for (const auto& child : parent["children"]) {
        // A hidden child is shown on its own (a panel, the rating stars); its buttons are still checked among
        // themselves.
        const auto& c = child["components"];
        if (child.value("active", true) && c.contains("Button") && c.contains("LayoutRect") &&
            !c["LayoutRect"].contains("anchorMin")) {
            const auto& r = c["LayoutRect"];
            float x = 0, y = 0;
            if (r.contains("anchoredPosition")) x = r["anchoredPosition"][0], y = r["anchoredPosition"][1];
            float w = r["sizeDelta"][0], h = r["sizeDelta"][1];
            buttons.push_back({child["name"], x - w / 2, y - h / 2, x + w / 2, y + h / 2});
        }
        checkSiblings(child, path + "/" + child.value("name", std::string("?")), faults);
    }
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            const Box &a = buttons[i], &b = buttons[j];
            float gapX = std::max(b.left - a.right, a.left - b.right);
            float gapY = std::max(b.bottom - a.top, a.bottom - b.top);
            if (std::max(gapX, gapY) < kUnit) faults.push_back(path + ": " + a.name + " / " + b.name);
        }
}

}  // namespace

TEST(InterfaceLayout, NeighbouringButtonsKeepTheUnitOfSpacing) {
    std::ifstream in(std::string(DESKWORK_SOURCE_DIR) + "/content/ui/level_ui.json");
    ASSERT_TRUE(in) << "no layout";
    nlohmann::json doc = nlohmann::json::parse(in);
    std::vector<std::string> faults;
    for (const auto& o : doc["objects"]) checkSiblings(o, o.value("name", std::string("?")), faults);
    for (const auto& f : faults) ADD_FAILURE() << "buttons closer than the unit: " << f;
}
