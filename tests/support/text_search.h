// Searching a tool's or a decoder's text output in tests.
#pragma once

#include <stddef.h>

#include <string>

namespace testtext {

inline bool Has(const std::string& text, const std::string& needle) {
    return text.find(needle) != std::string::npos;
}

// Occurrences of `needle`, overlapping ones included.
inline size_t Count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

}  // namespace testtext
