#pragma once
// Building models written for tests and the parts a visibility pass hid.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battlefield/buildings.h"
#include "kit/kit.h"
#include "modelfiles/modelfiles.h"
#include "tools/lib/model_recipe.h"

namespace building_test {

// One 6 x 3 wall box per entry round the origin, each on its own frame
// whose text is the entry's words ("30,27" -> "30 27"); an empty entry
// gives a box without text.
inline bool WriteNumberedModel(const std::string& path, const std::vector<std::string>& numbers) {
    std::string recipe = "frame root\n";
    for (size_t k = 0; k < numbers.size(); ++k) {
        const std::string f = std::string("p").append(std::to_string(k));
        float angle = float(k) * 1.5707963f;
        recipe += "frame " + f + " parent=root\n";
        recipe += "box b" + std::to_string(k) + " frame=" + f + " size=6,3,0.2 at=" +
                  std::to_string(3 * std::sin(angle)) + ",1.5," + std::to_string(3 * std::cos(angle)) + "\n";
        if (!numbers[k].empty()) recipe += "userdata " + f + " part words=" + numbers[k] + "\n";
    }
    modelfiles::ClumpRecord record;
    std::string error;
    return modelfiles::ParseModelRecipe(recipe, record, error) && modelfiles::WriteClumpFile(path, record);
}

// The numbers of the parts not drawn, in rising order.
inline std::string HiddenParts(const BuildingClass& b) {
    std::vector<int> numbers;
    for (int k = 0; k < b.part_count; ++k)
        if (!(b.parts[k].atomic->flags & kit::kAtomicRender)) numbers.push_back(b.parts[k].part_number);
    std::sort(numbers.begin(), numbers.end());
    std::string hidden;
    for (int n : numbers) {
        if (!hidden.empty()) hidden += ' ';
        hidden += std::to_string(n);
    }
    return hidden;
}

}  // namespace building_test
