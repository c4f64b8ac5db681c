// Field-by-field copy between the touch point records of the algorithm, the
// framework and the host interface: they carry the same fields under the same
// names but are separate types (and the host one a wire record).
#pragma once

#ifdef __cplusplus

template <typename Src, typename Dst>
inline void touch_copy_point(const Src& s, Dst& d) {
    d.id = s.id;
    d.x = s.x;
    d.y = s.y;
    d.bStylus = s.bStylus;
    d.major = s.major;
    d.minor = s.minor;
    d.orientation = s.orientation;
    d.hasOrientation = s.hasOrientation;
    d.area = s.area;
}

#endif
