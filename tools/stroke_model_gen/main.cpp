// Writes the built-in model tables from the derived drawings:
// stroke_model_gen DATA [OUT.cpp] (stdout without OUT).
#include <stdio.h>

#include <vector>

#include "osal/mm_memory.h"
#include "rnqmem.h"
#include "stroke_model_gen.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: stroke_model_gen DATA [OUT.cpp]\n", stderr);
        return 2;
    }
    std::vector<stroke_gen::Drawn> data;
    if (!stroke_gen::LoadDrawn(argv[1], data)) {
        fprintf(stderr, "stroke_model_gen: cannot read %s\n", argv[1]);
        return 1;
    }
    // The refinement runs the detector's length check, which needs the
    // scratch record.
    MM_Memory_InitializeCheckPoint();
    rnqmem_alloc();
    if (rnqmem_get() == nullptr) return 1;
    static stroke_gen::Tables tables;
    stroke_gen::Estimate(data, tables);
    rnqmem_free();
    int trained[12];
    stroke_gen::TrainingCounts(data, trained);
    const std::string text = stroke_gen::Render(tables, trained);
    FILE* f = argc > 2 ? fopen(argv[2], "w") : stdout;
    if (f == nullptr) return 1;
    fputs(text.c_str(), f);
    return (f == stdout || fclose(f) == 0) ? 0 : 1;
}
