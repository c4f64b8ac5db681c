// Writes the built-in model tables: stroke_model_gen [OUT.cpp] (stdout
// without an argument).
#include <stdio.h>

#include "stroke_model_gen.h"

int main(int argc, char** argv) {
    static stroke_gen::Tables tables;
    stroke_gen::Estimate(stroke_gen::kSeed, stroke_gen::kPerModel, tables);
    const std::string text = stroke_gen::Render(tables, stroke_gen::kSeed, stroke_gen::kPerModel);
    FILE* f = argc > 1 ? fopen(argv[1], "w") : stdout;
    if (f == nullptr) return 1;
    fputs(text.c_str(), f);
    return (f == stdout || fclose(f) == 0) ? 0 : 1;
}
