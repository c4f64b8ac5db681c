// The simulated panel's frames, bit for bit: every scene on the panel sizes
// the controllers drive, rendered over a whole play with fixed seeds, every
// value of every image folded into one sum per case. The sums were recorded
// from the straightforward render (every node visits every contact, noise
// drawn value by value); a faster render must give the same sums.
//
// To record new sums after an intended change of the images:
//   SIM_RENDER_GOLDEN_PRINT=1 ./sim_render_golden_tests
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "controller/panel_scene.h"
#include "controller/panel_scenes.h"

namespace {

// FNV-1a over 16-bit values.
struct Fold {
    // Each 16-bit value is xored in whole and then multiplied by the 64-bit FNV prime, so the sum
    // depends on the order of the values as well as on the values.
    uint64_t h = 0xCBF29CE484222325ull;
    void add(uint16_t v) {
        h ^= v;
        h *= 0x100000001B3ull;
    }
    void add(const std::vector<int16_t>& v) {
        // The length goes in first, so that values moving from one vector to the next change the
        // sum even when the sequence of values stays the same.
        add(static_cast<uint16_t>(v.size()));
        for (int16_t x : v) add(static_cast<uint16_t>(x));
    }
};

// The order of these calls is part of every recorded sum: a field added, dropped or moved here
// means recording both tables again.
void fold_image(const sim::PanelImage& im, Fold* f) {
    f->add(im.rows);
    f->add(im.cols);
    f->add(im.background_rows);
    f->add(im.mutual);
    f->add(im.self_col);
    f->add(im.self_row);
    f->add(im.buttons);
    f->add(im.background);
    f->add(im.button_background);
}

struct Panel {
    const char* name;
    uint16_t rows, cols;
    bool screenNodes;  // fingertips sized to the demo screen's nodes
};

// The demo ZRK20H panel, the largest the ZRK20H drives (round and oval
// fingertips), the ZRK21S and ZRK20S demo panels.
constexpr Panel kPanels[] = {
    {.name = "24x14", .rows = 24, .cols = 14, .screenNodes = false},
    {.name = "31x32", .rows = 31, .cols = 32, .screenNodes = false},
    {.name = "31x32s", .rows = 31, .cols = 32, .screenNodes = true},
    {.name = "16x10s", .rows = 16, .cols = 10, .screenNodes = true},
    {.name = "18x12s", .rows = 18, .cols = 12, .screenNodes = true},
};

// The time step is derived from this count and both go into the sums, so a new value here needs
// new tables.
constexpr unsigned kFrames = 240;

// One scene over one play on `p`: noise on, two buttons (one pressed), four
// background scans a frame, the charger's frequency swept across its band.
uint64_t scene_sum(const std::string& scene, const Panel& p,
                   const std::vector<sim::PanelDefect>& defects = {}, int sign = 1,
                   bool quiet = false) {
    sim::SceneScript s;
    // Panels without screenNodes render with the default NodeScale. For a scene that does not
    // depend on it both give the same frames: the recorded sums of "none" and "palm" are equal for
    // 31x32 and 31x32s.
    const sim::NodeScale node =
        p.screenNodes ? sim::demo_screen_nodes(p.rows, p.cols) : sim::NodeScale{};
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // the sum; an unknown scene name fails the test here, yet rendering goes on.
    EXPECT_TRUE(sim::make_scene(scene, p.rows, p.cols, &s, node));
    // This must come before play_scene(), which is given the script with its noise.
    if (quiet) s.noise = 0;
    // A new panel with the same arguments for every call keeps a sum independent of the cases that
    // ran before it.
    sim::PanelScene panel(p.rows, p.cols, 7);
    panel.set_baseline(2000, 25);
    panel.set_self_baseline(1500);
    panel.set_background_level(40);
    panel.set_touch_sign(sign);
    panel.set_button_count(2);
    panel.set_button_baseline(1000);
    panel.press_button(1, 300);
    sim::play_scene(s, &panel, true);
    for (const sim::PanelDefect& d : defects) panel.add_defect(d);
    double khz = 900;
    // The source captures khz by reference, so a render sees the value set just before it. In the
    // second loop nothing sets it and it stays at 900 + 39 * 10 = 1290 from frame 239.
    panel.set_scan_frequency_source([&khz] { return khz; });
    Fold f;
    sim::PanelImage im;
    // The division rounds down, and the + 1 keeps the step above zero for a very short scene. A
    // length of 1000000 us gives 4166 + 1 = 4167, which puts the last frame at 239 * 4167 = 995913
    // us, just inside the play.
    const uint64_t step = s.length_us / kFrames + 1;
    for (unsigned i = 0; i < kFrames; ++i) {
        // Runs from 900 to 1290 in steps of 10 and starts again every 40 frames, six sweeps in 240
        // frames.
        khz = 900 + (i % 40) * 10.0;
        // A frame now and then with one background scan, as tuning frames have.
        const uint16_t bg = i % 17 == 0 ? 1 : 4;
        // One image is reused for all frames, so the sum also catches values that a render leaves
        // over from the frame before, such as when the background scans drop from 4 to 1 at frame
        // 17.
        panel.render_into(i * step, &im, bg);
        fold_image(im, &f);
    }
    // A second play, the scene looping.
    for (unsigned i = 0; i < 16; ++i) {
        // Starts exactly at the end of the script and moves on 8333 us a frame, about 120 frames a
        // second, so 16 frames cover the first 125 ms or so after the wrap.
        panel.render_into(s.length_us + i * 8333, &im, 4);
        fold_image(im, &f);
    }
    return f.h;
}

bool printing() {
    const char* e = getenv("SIM_RENDER_GOLDEN_PRINT");
    // Unset, empty and anything starting with 0 mean compare; any other value means print.
    return e != nullptr && *e != '\0' && *e != '0';
}

struct SceneSums {
    const char* scene;
    // One sum per entry of kPanels, in the same order; a panel added there without a new column
    // leaves a zero here, which then fails the comparison.
    uint64_t sum[sizeof kPanels / sizeof kPanels[0]];
};

// clang-format off
const SceneSums kSceneSums[] = {
    {"tap", {0x32CCF2FEAED285B8ull, 0xBEF0CF85296DFB74ull, 0x89A3A919733762A3ull, 0x378E0532B9C08E44ull, 0xDD225140DFC5782Cull}},
    {"swipe", {0x54A63107208B0CA7ull, 0x632486689462A9C0ull, 0x967DF140A5B46B50ull, 0x907F16BF3854A50Cull, 0x0C048024C0AF31E4ull}},
    {"pinch", {0x7FE904DFD1567EC8ull, 0x8B38568F40AF9BFFull, 0xBE5DE0E7BA6742A2ull, 0x0BA09CDF510A2AE2ull, 0x1F086E04F0449C8Cull}},
    {"ten-fingers", {0x4BDBB0D3D9AA4893ull, 0xAE3AAF20CD0CA88Cull, 0x93677F8D1B3DC0E0ull, 0x86C6E5FA26E2BAB8ull, 0x36E50242C1E7A87Full}},
    {"edge-swipe", {0xEC0E7DCD19BB11DEull, 0x3A9C0BA5E6626EABull, 0x2E69F468161E4390ull, 0x710851E29910F97Cull, 0x58B2579B8DAD8449ull}},
    {"none", {0xF728A2DA76543FCAull, 0xAC42CC70CE6C673Aull, 0xAC42CC70CE6C673Aull, 0xBFB1CA170F62156Dull, 0x2F5735AE9777FCFAull}},
    {"charger-noise", {0xE8DBE0D6D57F8101ull, 0x12ECEE1EB9DE4E40ull, 0x23B2835C37C87620ull, 0x4F259C8B5A10A588ull, 0xD65A384409FAFC9Full}},
    {"palm", {0x47B33E63CE0CE5EBull, 0xFEC8DDBF8A6D28CCull, 0xFEC8DDBF8A6D28CCull, 0x4A0A624810D876DCull, 0x50FB547BC7A516B2ull}},
    {"water", {0x0E880066A80DB322ull, 0xCA1E2E4C409359C6ull, 0x57AC0266C9CFC003ull, 0x16F915384F8A846Full, 0x8C9C30793411BD43ull}},
    {"display-noise", {0xDF61B5A9C97041D6ull, 0x1B690011C50B3BE6ull, 0x53ED2DC93F27D393ull, 0xABD76EA70D5E8251ull, 0xFE8A0D7E54550F77ull}},
    {"rest", {0x0042FBE60E424687ull, 0x2E10978B5958623Eull, 0xCE7D7192B7BA6317ull, 0x41F561E90B877605ull, 0x3D712053B1DD3197ull}},
    {"double-tap", {0xBD187C7F55B5F908ull, 0x04058A815CA70ED6ull, 0x782A32EEB8BCFC31ull, 0x4EF1B8F02C609873ull, 0xF2BBD932CD7A9EE8ull}},
    {"symbol-c", {0xBF3036B0786911ADull, 0xFDA2F478E1599483ull, 0x0605770EB12BF861ull, 0x81A1BDD785DC5C4Eull, 0x839B574ADCDDE2A4ull}},
    {"symbol-v", {0xE41356346F6445C1ull, 0xF754D92745638CCDull, 0x2A60CE3D0A4317E2ull, 0x66C1DF8B5999E9A0ull, 0xF87BB2DBE250CB34ull}},
    {"symbol-x", {0x6E071E7E8D3FB3DEull, 0x85D7968E0A7D9866ull, 0x29570FD8DB157544ull, 0x4B2FE48DDC4ACF3Aull, 0x53AD26771BE07BE7ull}},
    {"symbol-e", {0x211A6B87FD90D8EDull, 0xA827DBA1DFB7FE1Eull, 0xFBACE3A6F1FCD0F7ull, 0x82B161647352F3CAull, 0x6C5D25EF7DB6E0A6ull}},
    {"symbol-m", {0xE4C7B7BED62AC090ull, 0xCAB04B04803271E4ull, 0x1DB4B01D2D5AC14Full, 0x696B3BC778BFFCE3ull, 0xA2993DA22A425117ull}},
    {"symbol-s", {0x9A52C6174EE16D5Full, 0xE0037CEDB03DE9AAull, 0x9239B6B37D882AF3ull, 0xE7E34350DF62AFCBull, 0x6210CD8B3800AD13ull}},
    {"symbol-z", {0xD2856FF890DCCA56ull, 0xDD1CF106B39ACB61ull, 0xBB4A7B4CE12710E6ull, 0xD913ACD8B30DFD5Dull, 0x85D96A543AC5400Aull}},
    {"symbol-w", {0x69A13BDA9222BECAull, 0x309CF5AAD3EC6532ull, 0x87B270C26EC7C568ull, 0x66B031581866DA8Eull, 0xE607F40DD596236Cull}},
    {"symbol-w-back", {0xDA4699FFFA44460Eull, 0xE08CEEAAA84E9340ull, 0xD960B91ADA0E7ABEull, 0x6ED828EE8AA078F3ull, 0x232C4CC216A74593ull}},
    {"symbol-v-back", {0x24BCB27005F0619Eull, 0x2AB5C24DB3428018ull, 0x8A8F9EA5BB660DFAull, 0x9BB75E1144FC89BCull, 0xD97B95D06F33562Cull}},
    {"symbol-circle-ccw", {0x94BA6A98E5D013B2ull, 0xA34E5E904B0CF25Full, 0x6643F7FEE68545A6ull, 0x8E78EE332EDF875Full, 0x47688FF3A388F8E2ull}},
    {"symbol-circle-cw", {0x05077184205DAD05ull, 0xB0FC0CA5837C4177ull, 0x6B7B71C43E4CCEBDull, 0x1E0690FCBFD56A3Cull, 0x2303303E39D4B570ull}},
    {"symbol-triangle", {0x81500DC894B361A1ull, 0xFF96F414FD7B923Dull, 0xA176627D28607357ull, 0xAA76AF2A01B70403ull, 0x7776033A94BCFABFull}},
    {"blob-flat", {0x6367DD33E1B2FE7Aull, 0x1E6CCCB9E7F1E13Dull, 0x4EB58FA30DC7C8FCull, 0x96948C18E9FFBA67ull, 0xEC4B2A04D4B214E5ull}},
    {"blob-two", {0x8BA3BB04DAAE9380ull, 0x5958BA1E1091FF32ull, 0xE4B0E97C5EE88609ull, 0x608517FD25638334ull, 0x99266A57964FA040ull}},
    {"blob-swipe-left", {0x0523F3E9A62CA4E1ull, 0xBAC4A87DEEC4FAA8ull, 0xA3A8C7C85499CF91ull, 0x1F2A08C9B50E7012ull, 0xB3EB7A1BFFC1655Bull}},
    {"blob-swipe-right", {0x364BB9AA40B9DEF1ull, 0x25FA35B91776D4AAull, 0xF1708D57DA626A23ull, 0xB44D3FC69B5E6CE1ull, 0x235D30BFBC0FA0E0ull}},
    {"blob-swipe-up", {0x057D5201CE80F7BEull, 0x8C46003EA7EAB980ull, 0x49204D70F5007315ull, 0xFA9DB5C295FA3762ull, 0x847CB066EF3B5C66ull}},
    {"blob-swipe-down", {0x24C76A357C68BB7Full, 0xDE68845F97A834E1ull, 0x76AABFADD8284E73ull, 0x4FE3740B35BE2998ull, 0xFF9D34F70CC8B216ull}},
    {"blob-hold", {0xF02640AD008364E4ull, 0x1917C46019A85DC4ull, 0x2302B40DD54D9976ull, 0xE218F3629363C6CFull, 0x8571D1515CD21C39ull}},
};
// clang-format on

TEST(SimRenderGolden, EverySceneOnEveryPanelRendersTheRecordedFrames) {
    const std::vector<std::string>& names = sim::scene_names();
    if (printing()) {
        // Walks scene_names() rather than the table, so a newly added scene gets its row too, in a
        // form that can be pasted into kSceneSums.
        for (const std::string& n : names) {
            printf("    {\"%s\", {", n.c_str());
            for (size_t i = 0; i < sizeof kPanels / sizeof kPanels[0]; ++i)
                printf("%s0x%016llXull", i ? ", " : "",
                       static_cast<unsigned long long>(scene_sum(n, kPanels[i])));
            printf("}},\n");
        }
        return;
    }
    // Compares the number of rows only; a row whose name make_scene() does not know fails inside
    // scene_sum().
    ASSERT_EQ(sizeof kSceneSums / sizeof kSceneSums[0], names.size()) << "a scene without sums";
    for (const SceneSums& k : kSceneSums)
        for (size_t i = 0; i < sizeof kPanels / sizeof kPanels[0]; ++i) {
            EXPECT_EQ(scene_sum(k.scene, kPanels[i]), k.sum[i])
                << k.scene << " on " << kPanels[i].name;
        }
}

struct DefectSum {
    const char* defects;  // comma-free list, ';' between defects
    const char* scene;
    int sign;
    bool quiet;
    uint64_t sum;
};

// Panel flaws, a touch that lowers the counts and a scene without noise, on
// the largest panel.
// clang-format off
const DefectSum kDefectSums[] = {
    {"", "ten-fingers", 1, true, 0x0B64595D3762D3FDull},
    {"", "ten-fingers", -1, false, 0xCD041C4B037D3FDFull},
    {"", "palm", -1, true, 0x4DCF1F7660C5B1AAull},
    {"", "water", 1, true, 0x4CCB666605FA7025ull},
    {"", "display-noise", 1, true, 0xF1E849A343F46EFDull},
    {"open-tx:3;open-rx:5", "ten-fingers", 1, false, 0xD8DD3AC636374655ull},
    {"short-tx:7;short-rx:30", "ten-fingers", 1, false, 0x0325DFB4C3352011ull},
    {"dead:4,4;hot:10,11;noisy:2,3", "ten-fingers", 1, false, 0xD0ADCDA680175668ull},
    {"gradient;button:0", "pinch", 1, false, 0x5D7F2A7D68AFEF4Aull},
    {"gradient:0.5;noisy-button:1,90", "swipe", -1, false, 0x96323DECB5A9E8F0ull},
    {"noisy-band:1000,60", "ten-fingers", 1, false, 0x1EDD0EE65839ED8Bull},
    {"noisy:0,31;noisy:3,0", "none", 1, true, 0xB55318956EEB7CC0ull},
};
// clang-format on

std::vector<sim::PanelDefect> parse_all(const std::string& text) {
    std::vector<sim::PanelDefect> out;
    size_t at = 0;
    // For "open-tx:3;open-rx:5" the first ';' is at 9, so the first piece is the 9 characters
    // before it and the next starts at 10. The last piece has no ';' and leaves by the break; a
    // text of no length does not enter the loop and gives no defects.
    while (at < text.size()) {
        const size_t semi = text.find(';', at);
        const std::string one = text.substr(at, semi == std::string::npos ? semi : semi - at);
        sim::PanelDefect d;
        std::string why;
        EXPECT_TRUE(sim::parse_defect(one, &d, &why)) << why;
        out.push_back(d);
        if (semi == std::string::npos) break;
        at = semi + 1;
    }
    return out;
}

TEST(SimRenderGolden, FlawedPanelsRenderTheRecordedFrames) {
    // This is 31x32s, picked by its position, so a panel inserted before it in kPanels would
    // change the sums of this test.
    const Panel& p = kPanels[2];
    for (const DefectSum& k : kDefectSums) {
        const uint64_t sum = scene_sum(k.scene, p, parse_all(k.defects), k.sign, k.quiet);
        // When printing, the row is written in place of the check, in the layout of kDefectSums.
        if (printing()) {
            printf("    {\"%s\", \"%s\", %d, %s, 0x%016llXull},\n", k.defects, k.scene, k.sign,
                   k.quiet ? "true" : "false", static_cast<unsigned long long>(sum));
            continue;
        }
        EXPECT_EQ(sum, k.sum) << k.defects << " / " << k.scene;
    }
}

}  // namespace
