// The simulated touch panel (see panel_scene.h).
#include "controller/panel_scene.h"

#include <math.h>
#include <stdlib.h>

#include "controller/panel_bells.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sim {

namespace {

// splitmix64: a small, portable generator, so a seed gives the same frames
// with every standard library.
uint64_t next64(uint64_t& s) {
    // The caller's state only steps by a fixed increment and the mixing works on a copy, so a seed
    // of zero serves as well as another.
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double uniform01(uint64_t& s) {
    // The top 53 bits fill a double's precision. Adding 0.5 keeps the result above zero, at least
    // 2^-54, so the logarithms taken of it stay finite.
    return (static_cast<double>(next64(s) >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

// A contact's signal at distance d, its bell's 2 sigma^2 given.
inline double signal_of(const Contact& k, double bell_den, double d) {
    auto bell = [bell_den](double x) { return exp(-x * x / bell_den); };
    switch (k.kind) {
        case ContactKind::kPalm:
            // A palm is flat out to its radius, and its bell falls off from that edge rather than
            // from the centre.
            return k.amplitude * (d <= k.radius ? 1.0 : bell(d - k.radius));
        case ContactKind::kDroplet:
            // The second bell peaks at the radius and is subtracted, which leaves a dip around the
            // drop. With amplitude 100, ring 30, radius 3 and sigma 1 the signal is about 99.7 at
            // the centre and about -28.9 at distance 3.
            return k.amplitude * bell(d) - k.ring * bell(d - k.radius);
        default:
            return k.amplitude * bell(d);
    }
}

double bell_den_of(const Contact& k) {
    // The floor keeps the bell's divisor above zero, at 0.005 or more. render_into applies the
    // same floor when it works out a contact's reach, so the two must change together.
    const double sg = k.sigma > 0.05 ? k.sigma : 0.05;
    return 2 * sg * sg;
}

// [*lo, *hi) of the lines 0..n-1 within `half` of `centre`, with a line to
// spare on each side; every line when either is not finite.
void line_span(double centre, double half, unsigned n, unsigned* lo, unsigned* hi) {
    *lo = 0;
    *hi = n;
    if (!isfinite(centre) || !isfinite(half)) return;
    const double a = floor(centre - half) - 1, b = ceil(centre + half) + 2;
    *lo = a <= 0 ? 0 : a >= n ? n : static_cast<unsigned>(a);
    *hi = b <= 0 ? 0 : b >= n ? n : static_cast<unsigned>(b);
}

}  // namespace

// Lanes the kernel does not cover take the library's hypot.
void bell_exponents(const double* dr, const double* dc, size_t n, double bell_den, double* out) {
    // Shared by both loops: the paired loop stops at the last full pair and the scalar loop
    // finishes from there, or does all the work where the paired one is not built.
    size_t j = 0;
#if defined(__SSE2__) && !defined(__FMA__) && !defined(__FP_FAST_FMA)
    // Minus zero has only the sign bit set, so and-not with it takes the absolute value and xor
    // with it negates.
    const __m128d sign = _mm_set1_pd(-0.0), two = _mm_set1_pd(2.0), four = _mm_set1_pd(4.0);
    const __m128d tiny = _mm_set1_pd(0x1p-500), large = _mm_set1_pd(0x1p500);
    const __m128d eps = _mm_set1_pd(0x1p-54), den = _mm_set1_pd(bell_den);
    for (; j + 2 <= n; j += 2) {
        const __m128d x = _mm_andnot_pd(sign, _mm_loadu_pd(dr + j));
        const __m128d y = _mm_andnot_pd(sign, _mm_loadu_pd(dc + j));
        // The operand order matters: on a tie or a NaN these instructions return their second
        // operand, which matches the comparisons in bell_distance.
        const __m128d ax = _mm_max_pd(y, x), ay = _mm_min_pd(x, y);
        const __m128d h = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ax, ax), _mm_mul_pd(ay, ay)));
        const __m128d dy = _mm_sub_pd(h, ay), dx = _mm_sub_pd(h, ax);
        const __m128d near =
            _mm_add_pd(_mm_mul_pd(ax, _mm_sub_pd(_mm_mul_pd(two, dy), ax)),
                       _mm_mul_pd(_mm_sub_pd(dy, _mm_mul_pd(two, _mm_sub_pd(ax, ay))), dy));
        const __m128d far = _mm_add_pd(
            _mm_mul_pd(_mm_mul_pd(two, dx), _mm_sub_pd(ax, _mm_mul_pd(two, ay))),
            _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_mul_pd(four, dx), ay), ay), _mm_mul_pd(dx, dx)));
        // Both corrections are computed for both lanes and a mask picks one, which replaces the
        // scalar code's conditional.
        const __m128d pick = _mm_cmple_pd(h, _mm_mul_pd(two, ay));
        const __m128d t = _mm_or_pd(_mm_and_pd(pick, near), _mm_andnot_pd(pick, far));
        __m128d d = _mm_sub_pd(h, _mm_div_pd(t, _mm_mul_pd(two, h)));
        // Where the smaller side is negligible the sum replaces the kernel's result. This also
        // covers a node exactly under the finger, where h is 0 and the division above gives a NaN
        // that the mask throws away.
        const __m128d flat = _mm_cmple_pd(ay, _mm_mul_pd(ax, eps));
        d = _mm_or_pd(_mm_and_pd(flat, _mm_add_pd(ax, ay)), _mm_andnot_pd(flat, d));
        // The sign is flipped before the multiplication, so each lane evaluates (-d) * d / den in
        // the same order as the scalar line below.
        _mm_storeu_pd(out + j, _mm_div_pd(_mm_mul_pd(_mm_xor_pd(d, sign), d), den));
        // A smaller side of exactly zero is accepted, since the sum is exact there; it occurs
        // whenever a node shares the finger's row or column. Comparisons with NaN are false, so
        // such lanes go to the library.
        const __m128d ok =
            _mm_and_pd(_mm_or_pd(_mm_cmpge_pd(ay, tiny), _mm_cmpeq_pd(ay, _mm_setzero_pd())),
                       _mm_cmple_pd(ax, large));
        const int lanes = _mm_movemask_pd(ok);
        // Only the lanes whose bit is clear are redone, overwriting what was just stored.
        for (unsigned l = 0; l < 2; ++l)
            if ((static_cast<unsigned>(lanes) & (1u << l)) == 0) {
                const double e = hypot(dr[j + l], dc[j + l]);
                out[j + l] = -e * e / bell_den;
            }
    }
#endif
    for (; j < n; ++j) {
        const double e = bell_distance(dr[j], dc[j]);
        out[j] = -e * e / bell_den;
    }
}

PanelScene::PanelScene(uint16_t rows, uint16_t cols, uint32_t seed)
    : rows_(rows), cols_(cols), rng_state_(seed) {}

// Like the other setters, this takes mu_ and raises revision_. A new revision discards the kept
// footprints and makes same_image refuse frames rendered before the change, so a new setter has to
// do both.
void PanelScene::set_baseline(int16_t level, int16_t pattern) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    level_ = level;
    pattern_ = pattern < 0 ? static_cast<int16_t>(-pattern) : pattern;
}

void PanelScene::set_self_baseline(int16_t level) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    self_level_ = level;
}

void PanelScene::set_background_level(int16_t level) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    background_ = level;
}

void PanelScene::set_noise(double sigma) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    // A NaN fails the comparison and becomes 0 too. draw_normals_locked and same_image test for
    // exactly 0 to recognise a noiseless scene.
    noise_ = sigma > 0 ? sigma : 0;
}

void PanelScene::set_touch_sign(int sign) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    sign_ = sign < 0 ? -1 : 1;
}

void PanelScene::reseed(uint32_t seed) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    rng_state_ = seed;
    // A spare normal left from the old seed would otherwise be the first value of the new
    // sequence.
    have_spare_ = false;
}

// The returned index is the one contact_position takes, and it holds until clear_contacts.
int PanelScene::add_contact(const Contact& c) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    contacts_.push_back(c);
    return static_cast<int>(contacts_.size() - 1);
}

void PanelScene::clear_contacts() {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    contacts_.clear();
}

size_t PanelScene::contact_count() {
    std::lock_guard<std::mutex> g(mu_);
    return contacts_.size();
}

void PanelScene::set_button_count(unsigned n) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    // Setting the count also releases every button, even when the count stays the same.
    buttons_.assign(n, 0.0);
}

void PanelScene::set_button_baseline(int16_t level) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    button_level_ = level;
}

void PanelScene::press_button(unsigned b, double signal) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    // An index beyond the button count is ignored.
    if (b < buttons_.size()) buttons_[b] = signal;
}

// Finds a contact's place at time t by interpolating between keyframes. It returns false, leaving
// row and col untouched, for an empty path, before the first keyframe, and from the lift time
// onward; a lift time of 0 means no lift.
bool contact_position_at(const Contact& c, uint64_t t, double* row, double* col) {
    if (c.path.empty() || t < c.path.front().t_us) return false;
    if (c.lift_us != 0 && t >= c.lift_us) return false;
    const PathPoint* a = &c.path.front();
    for (size_t i = 1; i < c.path.size(); ++i) {
        const PathPoint& b = c.path[i];
        if (t < b.t_us) {
            // a is always a keyframe at or before t, so the unsigned difference cannot wrap.
            // Between row 2 at 1000 us and row 6 at 3000 us, t = 1500 gives f = 0.25 and row 3.
            const double f = b.t_us > a->t_us ? static_cast<double>(t - a->t_us) /
                                                    static_cast<double>(b.t_us - a->t_us)
                                              : 1.0;
            *row = a->row + (b.row - a->row) * f;
            *col = a->col + (b.col - a->col) * f;
            return true;
        }
        // With two keyframes at the same time the contact jumps: from that instant on, the later
        // entry counts.
        a = &b;
    }
    *row = a->row;
    *col = a->col;
    // After its last keyframe a contact rests there until its lift, if it has one.
    return true;
}

// The strongest band sets the gain; bands do not add up. A frequency of zero, a negative one or a
// NaN gives no noise, which is what render_into gets when there is no frequency source.
double ChargerNoise::sigma_at(double khz) const {
    if (!(khz > 0) || !(sigma > 0)) return 0;
    double gain = 0;
    for (const ChargerBand& b : bands) {
        const double w = b.width_khz > 1e-3 ? b.width_khz : 1e-3;
        // Distance from the centre in band widths: for a band at 300 kHz, 15 wide, a scan at 315
        // kHz is 1 width off and gets exp(-0.5), about 0.61 of sigma.
        const double d = (khz - b.centre_khz) / w;
        const double g = exp(-0.5 * d * d);
        if (g > gain) gain = g;
    }
    return sigma * gain;
}

uint64_t PanelScene::scene_time_locked(uint64_t t) const {
    // A period of 0 means the scene does not loop, and it also must not reach the modulo.
    return loop_us_ != 0 ? t % loop_us_ : t;
}

bool PanelScene::position_locked(const Contact& c, uint64_t t, double* row, double* col) const {
    return contact_position_at(c, scene_time_locked(t), row, col);
}

void PanelScene::set_loop(uint64_t period_us) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    loop_us_ = period_us;
}

void PanelScene::set_charger_noise(const ChargerNoise& noise) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    charger_ = noise;
    // Seeded from the main generator's present state, so the charger's sequence depends on what
    // was drawn before this call. Having its own generator, it does not shift the panel's ordinary
    // noise.
    charger_rng_ = 0xC4A26E5Eull ^ rng_state_;
}

void PanelScene::set_scan_frequency_source(std::function<double()> khz) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    // Shared, so that a render takes it without copying the callable.
    scan_khz_ = khz ? std::make_shared<const std::function<double()>>(std::move(khz)) : nullptr;
}

bool PanelScene::contact_position(size_t i, uint64_t t_us, double* row, double* col) {
    std::lock_guard<std::mutex> g(mu_);
    if (i >= contacts_.size()) return false;
    return position_locked(contacts_[i], t_us, row, col);
}

double Contact::signal_at(double d) const {
    return signal_of(*this, bell_den_of(*this), d);
}

// Sums all contacts present at time t at any point of the panel, also between nodes. It expects
// mu_ to be held, as the other methods ending in _locked do; none of them takes it, because a
// std::mutex cannot be locked twice by one thread.
double PanelScene::signal_locked(double r, double c, uint64_t t, bool self) const {
    double s = 0;
    for (const Contact& k : contacts_) {
        double pr = 0, pc = 0;
        if (!position_locked(k, t, &pr, &pc)) continue;
        double dc = c - pc;
        // An oval contact is handled as a round one by rescaling its column distance: with sigma 1
        // and col_sigma 2, a node 4 columns away counts as 2 away.
        if (k.col_sigma > 0 && k.col_sigma != k.sigma) dc *= k.sigma / k.col_sigma;
        const double v = k.signal_at(bell_distance(r - pr, dc));
        s += self ? k.self_gain * v : v;
    }
    return s;
}

double PanelScene::display_locked(unsigned r, uint64_t t) const {
    if (display_.amplitude == 0 || display_.period_us == 0 || rows_ == 0) return 0;
    // The phase is in whole turns. The row's share spreads exactly one wave over the panel's
    // height, and time moves it along: with 20 rows and a quarter period elapsed, row 0 is at the
    // crest and row 5 back at zero.
    const double phase =
        static_cast<double>(t % display_.period_us) / static_cast<double>(display_.period_us) +
        static_cast<double>(r) / rows_;
    return display_.amplitude * sin(2 * M_PI * phase);
}

void PanelScene::set_display_noise(const DisplayNoise& noise) {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    display_ = noise;
}

void PanelScene::add_defect(const PanelDefect& d) {
    // A noisy band is kept as charger noise instead of in defects_, so it replaces any charger
    // noise set before. This branch returns before the lock is taken because set_charger_noise
    // locks mu_ itself.
    if (d.kind == DefectKind::kNoisyBand) {
        ChargerNoise band;
        for (uint16_t c = 0; c < cols_; ++c) band.cols.push_back(c);
        band.sigma = d.value;
        // The band's width is 5 percent of its centre: 15 kHz at 300 kHz.
        band.bands = {{static_cast<double>(d.a), 0.05 * d.a}};
        // With this off, the noise is present whether or not a finger is down.
        band.through_finger = false;
        set_charger_noise(band);
        return;
    }
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    defects_.push_back(d);
}

void PanelScene::clear_defects() {
    std::lock_guard<std::mutex> g(mu_);
    ++revision_;
    defects_.clear();
}

// Alters the finished mutual and button values in the order the defects were added, so a later
// defect works on what earlier ones left. The self-capacitance values are not touched, and the
// background scans get their share in render_into.
void PanelScene::apply_defects_locked(PanelImage* im) {
    const unsigned rows = im->rows, cols = im->cols;
    auto node = [&](unsigned r, unsigned c) -> int16_t& {
        return im->mutual[static_cast<size_t>(r) * cols + c];
    };
    for (const PanelDefect& d : defects_) {
        switch (d.kind) {
            case DefectKind::kOpenTx:
                // The line number is tested in the loop condition, so a line the panel does not
                // have leaves the image alone.
                for (unsigned c = 0; d.a < rows && c < cols; ++c) node(d.a, c) = 0;
                break;
            case DefectKind::kShortTx:
                // A short needs the next line as well, hence d.a + 1. Both lines then read the
                // sum: 500 and 700 become 1200 on each.
                for (unsigned c = 0; d.a + 1 < rows && c < cols; ++c) {
                    const int16_t both =
                        clamp16(static_cast<double>(node(d.a, c)) + node(d.a + 1, c));
                    node(d.a, c) = node(d.a + 1, c) = both;
                }
                break;
            case DefectKind::kOpenRx:
                for (unsigned r = 0; d.a < cols && r < rows; ++r) node(r, d.a) = 0;
                break;
            case DefectKind::kShortRx:
                for (unsigned r = 0; d.a + 1 < cols && r < rows; ++r) {
                    const int16_t both =
                        clamp16(static_cast<double>(node(r, d.a)) + node(r, d.a + 1));
                    node(r, d.a) = node(r, d.a + 1) = both;
                }
                break;
            case DefectKind::kDead:
                // A dead node keeps a tenth of its value, cut toward zero: 1234 becomes 123.
                if (d.a < rows && d.b < cols)
                    node(d.a, d.b) = static_cast<int16_t>(node(d.a, d.b) / 10);
                break;
            case DefectKind::kHot:
                // Doubling can leave the 16-bit range: from 16384 up the node stays at 32767.
                if (d.a < rows && d.b < cols) node(d.a, d.b) = clamp16(2.0 * node(d.a, d.b));
                break;
            case DefectKind::kNoisy:
                // The draw comes from the charger's generator, so adding this defect leaves the
                // noise of all the other nodes as it was.
                if (d.a < rows && d.b < cols)
                    node(d.a, d.b) = clamp16(node(d.a, d.b) + charger_gauss_locked(d.value));
                break;
            case DefectKind::kGradient:
                // A tilt across the columns around an unchanged middle: a value of 0.3 scales the
                // first column by 0.85 and the last by 1.15. A single column is skipped, since
                // cols - 1 is the divisor.
                for (unsigned r = 0; cols > 1 && r < rows; ++r)
                    for (unsigned c = 0; c < cols; ++c)
                        node(r, c) =
                            clamp16(node(r, c) * (1 + d.value * (double(c) / (cols - 1) - 0.5)));
                break;
            case DefectKind::kButton:
                if (d.a < im->buttons.size())
                    im->buttons[d.a] = clamp16(im->buttons[d.a] + d.value);
                break;
            case DefectKind::kNoisyButton:
                if (d.a < im->buttons.size())
                    im->buttons[d.a] = clamp16(im->buttons[d.a] + charger_gauss_locked(d.value));
                break;
            case DefectKind::kNoisyBand:  // charger noise of its own
                break;
        }
    }
}

namespace {

struct DefectName {
    const char* name;
    DefectKind kind;
    unsigned numbers;  // required numbers
    double value;      // default value
};
// The same names are spelled out in the text defect_names returns, so a new row here needs an
// entry there.
constexpr DefectName kDefectNames[] = {
    {"open-tx", DefectKind::kOpenTx, 1, 0},
    {"short-tx", DefectKind::kShortTx, 1, 0},
    {"open-rx", DefectKind::kOpenRx, 1, 0},
    {"short-rx", DefectKind::kShortRx, 1, 0},
    {"dead", DefectKind::kDead, 2, 0},
    {"hot", DefectKind::kHot, 2, 0},
    {"noisy", DefectKind::kNoisy, 2, 150},
    {"gradient", DefectKind::kGradient, 0, 0.3},
    {"button", DefectKind::kButton, 1, 200},
    {"noisy-band", DefectKind::kNoisyBand, 1, 60},
    {"noisy-button", DefectKind::kNoisyButton, 1, 150},
};

}  // namespace

const char* defect_names() {
    return "open-tx:R short-tx:R open-rx:C short-rx:C dead:R,C hot:R,C noisy:R,C "
           "gradient[:FRACTION] button:J[,COUNTS] noisy-button:J[,SIGMA] noisy-band:KHZ[,SIGMA]";
}

// Reads a name, optionally followed by a colon and comma-separated numbers. d is written only on
// success and why only on failure.
bool parse_defect(const std::string& text, PanelDefect* d, std::string* why) {
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    std::vector<double> nums;
    if (colon != std::string::npos) {
        std::string rest = text.substr(colon + 1);
        size_t at = 0;
        // The test includes the end of the text so that an empty last part is still looked at:
        // both "dead:" and "dead:3," are refused for it instead of being cut short silently.
        while (at <= rest.size()) {
            const size_t comma = rest.find(',', at);
            const std::string part =
                rest.substr(at, comma == std::string::npos ? comma : comma - at);
            char* end = nullptr;
            const double v = strtod(part.c_str(), &end);
            // strtod stops at the first character it cannot use, so anything left over, as in
            // "3x", makes the part invalid.
            if (part.empty() || end == nullptr || *end != '\0') {
                *why = "defect '" + text + "': '" + part + "' is not a number";
                return false;
            }
            nums.push_back(v);
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    }
    for (const DefectName& n : kDefectNames) {
        if (name != n.name) continue;
        // Kinds with a default value take it as an optional last number.
        const bool takes_value = n.value != 0;
        // For example hot takes exactly 2 numbers, noisy 2 or 3, and gradient none or 1.
        if (nums.size() != n.numbers && !(takes_value && nums.size() == n.numbers + 1)) {
            *why = "defect '" + text + "': wrong count of numbers (" + defect_names() + ")";
            return false;
        }
        const double most = n.kind == DefectKind::kNoisyBand ? 100000 : 255;
        // Only the required numbers are held to this range and to being whole, so 2.5 is refused
        // as a line; the optional value may be a fraction or negative.
        for (size_t i = 0; i < n.numbers; ++i)
            if (nums[i] < 0 || nums[i] > most || nums[i] != static_cast<unsigned>(nums[i])) {
                *why = "defect '" + text + "': " +
                       (n.kind == DefectKind::kNoisyBand ? "a frequency is 0 to 100000 kHz"
                                                         : "a line or node number is 0 to 255");
                return false;
            }
        d->kind = n.kind;
        d->a = n.numbers > 0 ? static_cast<unsigned>(nums[0]) : 0;
        d->b = n.numbers > 1 ? static_cast<unsigned>(nums[1]) : 0;
        // "noisy:3,4,80" gives a 3, b 4 and value 80, while "noisy:3,4" gets the table's 150.
        d->value = nums.size() > n.numbers ? nums[n.numbers] : n.value;
        return true;
    }
    *why = "unknown defect '" + name + "' (" + defect_names() + ")";
    return false;
}

// A fixed offset for each node, hashed from its row and column and independent of the seed, so the
// pattern is the same in every frame and after a reseed.
int16_t PanelScene::pattern_locked(unsigned r, unsigned c) const {
    if (pattern_ == 0) return 0;
    uint64_t h = (static_cast<uint64_t>(r) << 32) ^ c ^ 0x5DEECE66Dull;
    const uint64_t v = next64(h);
    // The span covers both signs and zero: a pattern of 50 gives 101 values, 0 to 100, moved down
    // to -50 to 50.
    const int span = 2 * pattern_ + 1;
    return static_cast<int16_t>(static_cast<int>(v % static_cast<uint64_t>(span)) - pattern_);
}

double PanelScene::charger_gauss_locked(double sigma) {
    // Box-Muller on the charger's own generator, one value per draw.
    const double u1 = uniform01(charger_rng_);
    const double u2 = uniform01(charger_rng_);
    // The matching sine value is dropped, so nothing carries over between draws and setting
    // charger_rng_ is enough to restart the sequence.
    return sqrt(-2.0 * log(u1)) * cos(2 * M_PI * u2) * sigma;
}

// Fills the first n entries of normals_ with normals of unit spread; the caller multiplies them by
// noise_.
void PanelScene::draw_normals_locked(size_t n) {
    normals_.resize(n);
    double* z = normals_.data();
    size_t k = 0;
    if (noise_ == 0) {
        // Nothing drawn: every value adds a plain zero.
        for (; k < n; ++k) z[k] = 0;
        return;
    }
    // The value left over from the last frame goes first, so the frames together read one unbroken
    // sequence whatever n is.
    if (n > 0 && have_spare_) {
        z[k++] = spare_;
        have_spare_ = false;
    }
    // Box-Muller, a pair per two uniform draws: the cosine's value first,
    // the sine's second (kept for the next frame when n runs out).
    while (k < n) {
        const double u1 = uniform01(rng_state_);
        const double u2 = uniform01(rng_state_);
        const double m = sqrt(-2.0 * log(u1));
        double sn, cs;
#if defined(__GLIBC__)
        sincos(2 * M_PI * u2, &sn, &cs);
#else
        sn = sin(2 * M_PI * u2);
        cs = cos(2 * M_PI * u2);
#endif
        z[k++] = m * cs;
        // An odd count leaves half a pair: for n = 5 and no spare, three pairs are drawn and the
        // sixth value waits for the next call.
        if (k < n) {
            z[k++] = m * sn;
        } else {
            spare_ = m * sn;
            have_spare_ = true;
        }
    }
}

int16_t PanelScene::clamp16(double v) {
    // The limits come first so that the conversion to int below gets a value it can hold. A NaN
    // passes both tests and needs its own line.
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    if (v != v) return 0;  // what lround's unspecified value converts to here
    // Half away from zero, as lround rounds; v - t is exact at these sizes.
    const int t = static_cast<int>(v);
    const double f = v - t;
    // 2.5 gives 3 and -2.5 gives -3. The step away from zero stays in range, because at the limits
    // themselves the fraction is 0.
    return static_cast<int16_t>(f >= 0.5 ? t + 1 : f <= -0.5 ? t - 1 : t);
}

// The largest contact signal on any node, without baseline, sign or noise. A peak that falls
// between nodes is not found, and since the search starts at 0 a purely negative signal gives 0.
double PanelScene::peak_signal(uint64_t t_us) {
    std::lock_guard<std::mutex> g(mu_);
    double peak = 0;
    if (contacts_.empty()) return peak;
    for (unsigned r = 0; r < rows_; ++r)
        for (unsigned c = 0; c < cols_; ++c) {
            const double s = signal_locked(r, c, t_us);
            if (s > peak) peak = s;
        }
    return peak;
}

// The mutual value of a node before noise, defects, rounding and clamping. The node's contacts are
// summed in full here, without the reach limit render_into applies.
double PanelScene::ideal(unsigned r, unsigned c, uint64_t t_us) {
    std::lock_guard<std::mutex> g(mu_);
    return level_ + pattern_locked(r, c) + sign_ * signal_locked(r, c, t_us) +
           display_locked(r, t_us);
}

PanelImage PanelScene::render(uint64_t t) {
    PanelImage im;
    render_into(t, &im);
    return im;
}

int16_t PanelImage::background_at(unsigned r, unsigned c) const {
    if (cols == 0 || c >= cols || background.empty()) return 0;
    const size_t n = background.size() / cols;
    if (n == 0) return 0;
    // Rows past the last captured one use that last one, so an image with a single background row
    // answers for the whole panel.
    const size_t row = r < n ? r : n - 1;
    return background[row * cols + c];
}

int16_t PanelImage::button_background_at(unsigned r, unsigned j) const {
    if (buttons.empty() || j >= buttons.size() || button_background.empty()) return 0;
    // Laid out row by row with one value per button, so the button count is the stride.
    const size_t n = button_background.size() / buttons.size();
    const size_t row = r < n ? r : n - 1;
    return button_background[row * buttons.size() + j];
}

// Lists the nodes a contact reaches with its signal at each, and records the revision, position
// and panel size under which the list holds. render_into must have sized reach_dr_ and reach_dc_
// to the node count beforehand.
void PanelScene::footprint_locked(const Placed& p, Footprint* f) {
    const Contact& k = *p.contact;
    const size_t nodes = static_cast<size_t>(rows_) * cols_;
    f->revision = revision_;
    f->row = p.row;
    f->col = p.col;
    f->nodes = nodes;
    // The buffers only grow, so entries past count may be left over from an earlier position and
    // must not be read.
    if (f->at.size() < nodes) {
        f->at.resize(nodes);
        f->v.resize(nodes);
    }
    // The lines the reach may cover; the squared-distance test decides at
    // each node. A sense-line distance that is not a number passes the test
    // at every row, as it does at every node.
    unsigned r0, r1, c0, c1;
    line_span(p.row, isfinite(p.col) && isfinite(p.col_scale) ? p.reach : INFINITY, rows_, &r0,
              &r1);
    const double scale = p.oval ? fabs(p.col_scale) : 1;
    // This has to agree with the default case of signal_of: whatever is neither palm nor droplet
    // is a plain bell and can go through the batch below.
    const bool finger = k.kind != ContactKind::kPalm && k.kind != ContactKind::kDroplet;
    size_t n = 0;
    for (unsigned r = r0; r < r1; ++r) {
        const double dr = r - p.row;
        // The chord of the reach's circle on this row, in sense lines.
        const double rest = p.reach2 - dr * dr;
        // With reach 10, a row 6 away has a half chord of 8, which at a column scale of 0.5 spans
        // 16 columns. A row beyond the reach gets 0, and a rest that is not a number opens the
        // whole row.
        const double chord = rest >= 0 ? sqrt(rest) : rest < 0 ? 0 : INFINITY;
        line_span(p.col, scale > 0 ? chord / scale : INFINITY, cols_, &c0, &c1);
        for (unsigned c = c0; c < c1; ++c) {
            double dc = c - p.col;
            if (p.oval) dc *= p.col_scale;  // as signal_locked scales it
            // Comparing squares avoids a root per node. With an infinite reach nothing is skipped.
            if (dr * dr + dc * dc > p.reach2) continue;
            f->at[n] = static_cast<uint32_t>(r * cols_ + c);
            if (finger) {
                // Its bells below, all at once.
                reach_dr_[n] = dr;
                reach_dc_[n] = dc;
            } else {
                f->v[n] = signal_of(k, p.bell_den, bell_distance(dr, dc));
            }
            ++n;
        }
    }
    f->count = n;
    if (!finger) return;
    // A finger's bells: the exponents, then the exponentials, as signal_of
    // forms them.
    double* v = f->v.data();
    bell_exponents(reach_dr_.data(), reach_dc_.data(), n, p.bell_den, v);
    for (size_t j = 0; j < n; ++j) v[j] = exp(v[j]);
    for (size_t j = 0; j < n; ++j) v[j] = k.amplitude * v[j];
}

// Renders the scene at time t into out, reusing its buffers, and returns the revision it was drawn
// from, which same_image takes later. Signals are summed first, then noise, then defects, then the
// background scans.
uint64_t PanelScene::render_into(uint64_t t, PanelImage* out, uint16_t background_rows) {
    // The scan frequency first, outside the lock: its source may take the
    // controller's lock.
    std::shared_ptr<const std::function<double()>> source;
    {
        std::lock_guard<std::mutex> g(mu_);
        // Copying the shared pointer keeps the callable alive while it runs unlocked, even if
        // set_scan_frequency_source replaces it meanwhile. Without active charger noise the source
        // is not called at all.
        if (charger_.sigma > 0 && !charger_.cols.empty()) source = scan_khz_;
    }
    const double khz = source ? (*source)() : 0;
    std::lock_guard<std::mutex> g(mu_);
    // When the noise comes through the finger, it is on only while at least one contact of kind
    // kFinger is present; palms and droplets do not carry it.
    bool fingerOn = !charger_.through_finger;
    double row = 0, col = 0;
    for (const Contact& k : contacts_)
        if (!fingerOn && k.kind == ContactKind::kFinger)
            fingerOn = position_locked(k, t, &row, &col);
    const double csig = fingerOn ? charger_.sigma_at(khz) : 0.0;
    charged_.assign(cols_, 0);
    if (csig > 0)
        for (uint16_t k : charger_.cols)
            if (k < cols_) charged_[k] = 1;
    PanelImage& im = *out;
    im.rows = rows_;
    im.cols = cols_;
    // Where each contact is, once per frame.
    // A contact's bells fall below exp(-60) of their height (under 1e-22
    // counts for a height up to 1e4) beyond its reach: nodes past it leave
    // its signal out, which no rendered value can show.
    placed_.clear();
    for (const Contact& k : contacts_) {
        double pr = 0, pc = 0;
        if (!position_locked(k, t, &pr, &pc)) continue;
        const double sg = k.sigma > 0.05 ? k.sigma : 0.05;
        // At sigma * sqrt(120) the exponent is 120 / 2 = 60. The radius is added because a palm's
        // edge and a droplet's ring have bells that start there.
        const double reach = (k.radius > 0 ? k.radius : 0) + sg * sqrt(120.0) + 1e-6;
        // The cut-off is only justified for heights up to 1e4; a larger contact gets an infinite
        // reach and covers every node.
        const bool bounded = fabs(k.amplitude) <= 1e4 && fabs(k.ring) <= 1e4;
        const bool oval = k.col_sigma > 0 && k.col_sigma != k.sigma;
        // The pointer leads into contacts_, which cannot change while the lock is held; the
        // footprint's index is worked out from it below.
        placed_.push_back({.contact = &k,
                           .row = pr,
                           .col = pc,
                           .reach2 = bounded ? reach * reach : INFINITY,
                           .reach = bounded ? reach : INFINITY,
                           .oval = oval,
                           .col_scale = oval ? k.sigma / k.col_sigma : 1,
                           .bell_den = bell_den_of(k)});
    }
    const size_t nodes = static_cast<size_t>(rows_) * cols_;
    // The pattern depends only on the panel's size and pattern_, so it is hashed again only when
    // one of them changes.
    if (pattern_cache_.size() != nodes || pattern_cached_for_ != pattern_) {
        pattern_cache_.resize(nodes);
        for (unsigned r = 0; r < rows_; ++r)
            for (unsigned c = 0; c < cols_; ++c)
                pattern_cache_[static_cast<size_t>(r) * cols_ + c] = pattern_locked(r, c);
        pattern_cached_for_ = pattern_;
    }
    // Each node's mutual and self-capacitance signal, contact by contact, so
    // every node sums its contacts in their order. A contact's footprint
    // (the nodes it reaches and its signal at each) is kept while the scene
    // stands and the contact stays put.
    signal_.assign(nodes, 0.0);
    self_signal_.assign(nodes, 0.0);
    if (reach_dr_.size() < nodes) {
        reach_dr_.resize(nodes);
        reach_dc_.resize(nodes);
    }
    if (footprints_.size() != contacts_.size()) footprints_.resize(contacts_.size());
    for (const Placed& p : placed_) {
        Footprint& f = footprints_[static_cast<size_t>(p.contact - contacts_.data())];
        // The revision covers every property of the contact and the coordinates cover its
        // movement, so a resting contact in an unchanged scene costs only the additions below.
        if (!(f.revision == revision_ && f.row == p.row && f.col == p.col && f.nodes == nodes))
            footprint_locked(p, &f);
        const double gain = p.contact->self_gain;
        for (size_t j = 0; j < f.count; ++j) {
            signal_[f.at[j]] += f.v[j];
            self_signal_[f.at[j]] += gain * f.v[j];
        }
    }
    // The frame's noise, drawn in the order the values below take it.
    const size_t nb = buttons_.size();
    im.background_rows = background_rows > 0 ? background_rows : uint16_t{1};
    // This count must equal the number of *z++ reads below, or they run past the end or shift the
    // next frame's noise. With 20 rows, 10 columns, 2 buttons and one background row it is 200 +
    // 10 + 20 + 2 + 12 = 244.
    draw_normals_locked(nodes + cols_ + rows_ + nb +
                        static_cast<size_t>(im.background_rows) * (cols_ + nb));
    const double* z = normals_.data();
    im.mutual.resize(nodes);
    for (unsigned r = 0; r < rows_; ++r) {
        const double display = display_locked(r, t);
        for (unsigned c = 0; c < cols_; ++c) {
            const size_t i = static_cast<size_t>(r) * cols_ + c;
            double v = level_ + pattern_cache_[i] + sign_ * signal_[i] + display + *z++ * noise_;
            // Drawn only for charged columns and from its own generator, so it does not disturb
            // the order of z.
            if (charged_[c]) v += charger_gauss_locked(csig);
            im.mutual[i] = clamp16(v);
        }
    }
    // Self-capacitance of a line: the signal summed along it.
    im.self_col.resize(cols_);
    for (unsigned c = 0; c < cols_; ++c) {
        double s = 0;
        for (unsigned r = 0; r < rows_; ++r) s += self_signal_[static_cast<size_t>(r) * cols_ + c];
        // The sum is over unrounded signals, so clamped mutual values have no effect on the line's
        // reading.
        double v = self_level_ + sign_ * s + *z++ * noise_;
        if (charged_[c]) v += charger_gauss_locked(csig);
        im.self_col[c] = clamp16(v);
    }
    im.self_row.resize(rows_);
    for (unsigned r = 0; r < rows_; ++r) {
        double s = 0;
        for (unsigned c = 0; c < cols_; ++c) s += self_signal_[static_cast<size_t>(r) * cols_ + c];
        // Row lines take ordinary noise only; charger noise enters by the columns.
        im.self_row[r] = clamp16(self_level_ + sign_ * s + *z++ * noise_);
    }
    im.buttons.resize(nb);
    for (size_t b = 0; b < nb; ++b)
        im.buttons[b] = clamp16(button_level_ + sign_ * buttons_[b] + *z++ * noise_);
    // This has to follow the mutual and button values it alters. The background values do not
    // exist yet, which is why noisy nodes and buttons are handled again further down.
    apply_defects_locked(&im);
    // Each background row is a scan of its own: noise is drawn afresh.
    im.background.resize(static_cast<size_t>(im.background_rows) * cols_);
    for (unsigned r = 0; r < im.background_rows; ++r)
        for (unsigned c = 0; c < cols_; ++c) {
            // An undriven scan has no touch signal, pattern or display wave in it, only its level
            // and the pick-up.
            double v = background_ + *z++ * noise_;
            if (charged_[c]) v += charger_gauss_locked(csig);
            im.background[static_cast<size_t>(r) * cols_ + c] = clamp16(v);
        }
    // A noisy node's pick-up reaches its sense line in the undriven scan of
    // its row as well.
    for (const PanelDefect& d : defects_)
        if (d.kind == DefectKind::kNoisy && d.a < im.background_rows && d.b < cols_) {
            // Added to a value that is already rounded, and with a draw of its own, so it differs
            // from the noise the same node got in the mutual image.
            int16_t& v = im.background[static_cast<size_t>(d.a) * cols_ + d.b];
            v = clamp16(v + charger_gauss_locked(d.value));
        }
    // Buttons hear what their own sense lines pick up undriven, a noisy one
    // its noise too.
    im.button_background.resize(static_cast<size_t>(im.background_rows) * nb);
    for (unsigned r = 0; r < im.background_rows; ++r)
        for (size_t b = 0; b < nb; ++b) {
            double v = background_ + *z++ * noise_;
            for (const PanelDefect& d : defects_)
                if (d.kind == DefectKind::kNoisyButton && d.a == b)
                    v += charger_gauss_locked(d.value);
            im.button_background[r * nb + b] = clamp16(v);
        }
    // Read under the lock the frame was drawn with, so it belongs to exactly this scene.
    return revision_;
}

// Tells whether a frame rendered at `then` under `revision` would come out the same at `now`, so
// that it need not be rendered again. It may answer false for equal frames; scenes with random
// noise are turned down outright.
bool PanelScene::same_image(uint64_t revision, uint64_t then, uint64_t now) {
    std::lock_guard<std::mutex> g(mu_);
    if (revision != revision_ || noise_ != 0) return false;
    for (const PanelDefect& d : defects_)
        if (d.kind == DefectKind::kNoisy || d.kind == DefectKind::kNoisyButton) return false;
    // The same condition under which render_into asks for the scan frequency; it holds even if
    // that frequency would lie far from every band.
    if (charger_.sigma > 0 && !charger_.cols.empty()) return false;
    if (then == now) return true;
    // The wave moves with time, so two different times are refused without comparing their phases.
    if (display_.amplitude != 0 && display_.period_us != 0) return false;
    // A looping scene compares within one play only.
    if (loop_us_ != 0 && then / loop_us_ != now / loop_us_) return false;
    then = scene_time_locked(then);
    now = scene_time_locked(now);
    const uint64_t lo = then < now ? then : now, hi = then < now ? now : then;
    // Every keyframe and lift is a time at which a contact may change; a
    // contact stands still only between two of them.
    for (const Contact& k : contacts_) {
        // The earlier time is left out and the later one included, because a keyframe or lift
        // takes effect at its own time: one exactly at lo is already in the old frame.
        for (const PathPoint& p : k.path)
            if (p.t_us > lo && p.t_us <= hi) return false;
        if (k.lift_us > lo && k.lift_us <= hi) return false;
        // Without a keyframe in between, a contact can still be under way: on a path from 1000 to
        // 5000 us, the times 2000 and 2500 differ. A path of one keyframe never moves.
        if (k.path.size() > 1 && hi > k.path.front().t_us && lo < k.path.back().t_us) return false;
    }
    return true;
}

}  // namespace sim
