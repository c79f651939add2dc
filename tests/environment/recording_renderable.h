#pragma once
// A renderable that writes its name to a log each time it is drawn.
#include <string>
#include <vector>

#include "environment/render_list.h"

class RecordingRenderable : public Renderable {
public:
    RecordingRenderable(int priority, const char* name, std::vector<std::string>& log)
        : Renderable(priority, name), log_(log) {}
    void Render() override { log_.push_back(Name()); }
    int Query() override { return 0; }

private:
    std::vector<std::string>& log_;
};
