// Writes the built-in model tables from the derived drawings:
// stroke_model_gen DATA [OUT.cpp] (stdout without OUT);
// stroke_model_gen --ceiling DATA reports how many held-out drawings can
// pass their own model's checks and how many the checked-in tables find.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "osal/mm_memory.h"
#include "rnqmem.h"
#include "synthetic.h"
#include "stroke_model_gen.h"

int main(int argc, char** argv) {
    const bool ceiling = argc > 1 && strcmp(argv[1], "--ceiling") == 0;
    if (argc < 2 + ceiling) {
        fputs("usage: stroke_model_gen DATA [OUT.cpp] | --ceiling DATA\n", stderr);
        return 2;
    }
    const char* path = argv[1 + ceiling];
    std::vector<stroke_gen::Drawn> data;
    if (!stroke_gen::LoadDrawn(path, data)) {
        fprintf(stderr, "stroke_model_gen: cannot read %s\n", path);
        return 1;
    }
    // The refinement runs the detector's length check, which needs the
    // scratch record.
    MM_Memory_InitializeCheckPoint();
    rnqmem_alloc();
    if (rnqmem_get() == nullptr) return 1;
    if (ceiling) {
        stroke_gen::ReportCeiling(data, stdout);
        rnqmem_free();
        return 0;
    }
    static stroke_gen::Tables tables;
    stroke_gen::Estimate(data, stroke_gen::SyntheticDrawings(), tables);
    rnqmem_free();
    int trained[12];
    stroke_gen::TrainingCounts(data, trained);
    const std::string text = stroke_gen::Render(tables, trained);
    FILE* f = argc > 2 ? fopen(argv[2], "w") : stdout;
    if (f == nullptr) return 1;
    fputs(text.c_str(), f);
    return (f == stdout || fclose(f) == 0) ? 0 : 1;
}
