/*
 * Plays whole QA scripts frame by frame on a fake window and checks in which frame a command is
 * taken, what input it feeds back and which lines it reports. run_frame first lets the hook add
 * queued input to the frame and then runs the script step, so input queued by a command arrives
 * one frame later at the earliest. The first command is taken in frame 15, and the expected frame
 * numbers are counted from there. The last tests call the argument parsers directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <variant>

#include "app/qa/arguments.h"
#include "app/qa/key_names.h"
#include "app/qa/runner.h"
#include "app/workspace/adjustments.h"
#include "app/workspace/selection_commands.h"
#include "app/workspace/workspace.h"
#include "files/png_decode.h"
#include "qa_fake_host.h"

namespace ivelorn {
namespace {

using platform::KeyCode;
using platform::RawEvent;
using test::app_with_script;
using test::FakeQaHost;
using test::run_frame;

struct Logged {
    uint32_t frame = 0;
    std::string line;
    friend bool operator==(const Logged&, const Logged&) = default;
};

// Runs frames until the window is asked to close (or `max` frames); the lines with their frames.
struct ScriptRun {
    std::vector<Logged> lines;
    std::optional<uint32_t> closed_at;
    std::vector<std::vector<RawEvent>> inputs;  // per frame, index 0 = frame 1
};

// Only the lines added during a frame are logged under its number, and the close is looked at
// afterwards, so the closing frame's own lines are kept. A second call on the same app and host
// goes on with the script but numbers its frames from 1 again.
ScriptRun run_script(App& app, FakeQaHost& host, uint32_t max = 600) {
    ScriptRun run;
    for (uint32_t f = 1; f <= max; ++f) {
        const size_t before = host.lines.size();
        run.inputs.push_back(run_frame(app, host));
        for (size_t i = before; i < host.lines.size(); ++i) run.lines.push_back({f, host.lines[i]});
        if (host.closes > 0) {
            run.closed_at = f;
            break;
        }
    }
    return run;
}

std::optional<uint32_t> frame_of(const ScriptRun& run, std::string_view line) {
    for (const Logged& l : run.lines) {
        if (l.line == line) return l.frame;
    }
    return std::nullopt;
}

TEST(QaRunner, EmptyScriptClosesAtFrame15AndRepaintsEveryFrame) {
    App app = app_with_script({});
    FakeQaHost host;
    const ScriptRun run = run_script(app, host);
    EXPECT_EQ(run.closed_at, 15u);
    EXPECT_EQ(host.repaints, 15);
    EXPECT_TRUE(run.lines.empty());
}

// A script that was never set differs from an empty one: it does not even close the window. Frame
// 100 is past the start at 15, so the wait before a script is not what keeps it quiet.
TEST(QaRunner, NoScriptDoesNothing) {
    App app;
    FakeQaHost host;
    std::vector<RawEvent> events;
    qa_raw_input_hook(app, events);
    app.frame_count = 100;
    run_qa_step(app, host, events);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(host.closes + host.repaints, 0);
}

struct WaitCase {
    const char* command;
    uint32_t quit_frame;  // the first command is taken at frame 15
};

class QaWait : public testing::TestWithParam<WaitCase> {};

// The next command comes one frame after the wait is over: wait:3 taken at 15 gives 15 + 1 + 3 =
// 19. An amount that cannot be read counts as 10, giving 26.
TEST_P(QaWait, PausesTheGivenFrames) {
    App app = app_with_script({GetParam().command, "quit"});
    FakeQaHost host;
    const ScriptRun run = run_script(app, host);
    EXPECT_EQ(frame_of(run, std::string("qa: ") + GetParam().command), 15u);
    EXPECT_EQ(frame_of(run, "qa: quit"), GetParam().quit_frame);
    EXPECT_EQ(run.closed_at, GetParam().quit_frame);
}

INSTANTIATE_TEST_SUITE_P(Forms, QaWait,
                         testing::Values(WaitCase{"wait:3", 19}, WaitCase{"wait:+3", 19},
                                         WaitCase{"wait:0", 16}, WaitCase{"wait: 3", 26},
                                         WaitCase{"wait", 26}, WaitCase{"wait:-3", 26},
                                         WaitCase{"wait:3 ", 26}, WaitCase{"wait:4294967296", 26},
                                         // Not a runner word: a command, then 6 frames.
                                         WaitCase{"frobnicate", 22}, WaitCase{"Wait:3", 22}));

TEST(QaRunner, UnknownCommandReportsItsWord) {
    App app = app_with_script({"frobnicate:1,2", "quit"});
    FakeQaHost host;
    const ScriptRun run = run_script(app, host);
    EXPECT_EQ(run.lines, (std::vector<Logged>{{15, "qa: frobnicate:1,2"},
                                              {15, "qa: unknown command frobnicate"},
                                              {22, "qa: quit"}}));
}

TEST(QaRunner, CmdZPressesZWithCtrlInTheFirstBatchFrame) {
    App app = app_with_script({"key:cmd+z"});
    FakeQaHost host;
    const ScriptRun run = run_script(app, host);
    // The key goes down in frame 16 and up in frame 17; the script then ends.
    ASSERT_EQ(run.closed_at, 17u);
    // `fed` carries the key and modifier state from one call to the next. feed_frame returns how
    // many events it took, and what it leaves has to be offered again.
    platform::FedInput fed;
    const auto& down = run.inputs[15];
    ASSERT_EQ(platform::feed_frame(fed, down), down.size());
    EXPECT_TRUE(fed.keys[size_t('Z')]);
    EXPECT_TRUE(fed.mods.ctrl);
    EXPECT_FALSE(fed.mods.shift || fed.mods.alt);
    const auto& up = run.inputs[16];
    ASSERT_EQ(up.size(), 2u);
    const auto& release = std::get<platform::Key>(up[0]);
    EXPECT_EQ(release.code, KeyCode('Z'));
    EXPECT_FALSE(release.pressed);
    EXPECT_TRUE(release.mods.ctrl);
    EXPECT_EQ(std::get<platform::Key>(up[1]).mods, platform::Modifiers{});
    // The feed lets the key go in that frame and the modifiers in the next.
    size_t taken = platform::feed_frame(fed, up);
    EXPECT_FALSE(fed.keys[size_t('Z')]);
    // Starts behind the events already taken; offering `up` whole would release Z a second time.
    taken += platform::feed_frame(fed, std::span(up).subspan(taken));
    EXPECT_EQ(taken, 2u);
    EXPECT_FALSE(fed.mods.ctrl);
}

TEST(QaRunner, KeyPrefixesInAnyOrderAndLowerCaseLetters) {
    App app = app_with_script({"key:alt+shift+cmd+shift+a"});
    FakeQaHost host;
    const ScriptRun run = run_script(app, host);
    const auto& press = std::get<platform::Key>(run.inputs[15][1]);
    EXPECT_EQ(press.code, KeyCode('A'));
    EXPECT_EQ(press.keyval, uint32_t('A'));  // Shift gives the capital's key symbol
    EXPECT_EQ(press.mods, (platform::Modifiers{true, true, true, false}));
}

// "ctrl" is not a prefix, so the name looked up is all of "ctrl+z". "shift+" loses its prefix and
// leaves an empty name, hence the line ending in a blank. An unknown key queues no input and costs
// one frame, so the three are taken at 15, 16 and 17.
TEST(QaRunner, UnknownKeyQueuesNothing) {
    App app = app_with_script({"key:ctrl+z", "key:shift+", "key:Esc"});
    FakeQaHost host;
    const ScriptRun run = run_script(app, host);
    EXPECT_EQ(frame_of(run, "qa: unknown key ctrl+z"), 15u);
    EXPECT_EQ(frame_of(run, "qa: unknown key "), 16u);
    EXPECT_EQ(frame_of(run, "qa: unknown key Esc"), 17u);
    EXPECT_EQ(run.closed_at, 18u);
    for (const auto& in : run.inputs) {
        EXPECT_TRUE(in.empty());
    }
}

struct KeyNameCase {
    const char* name;
    std::optional<KeyCode> code;
};

class QaKeyNames : public testing::TestWithParam<KeyNameCase> {};

TEST_P(QaKeyNames, Lookup) {
    const auto key = key_from_name(GetParam().name);
    // Stops here when only one side has a code, so the comparison below reads a code that is
    // there.
    ASSERT_EQ(key.has_value(), GetParam().code.has_value()) << GetParam().name;
    if (key) {
        EXPECT_EQ(key->code, *GetParam().code);
    }
}

// Single letters go in either case, but longer names are matched exactly. Digits need the Num
// form, so "1" alone is refused, and F13 and F01 are no function key names.
INSTANTIATE_TEST_SUITE_P(
    Table, QaKeyNames,
    testing::Values(KeyNameCase{"Escape", KeyCode::Escape}, KeyNameCase{"Enter", KeyCode::Enter},
                    KeyNameCase{"Space", KeyCode::Space},
                    KeyNameCase{"Backspace", KeyCode::Backspace},
                    KeyNameCase{"ArrowLeft", KeyCode::Left}, KeyNameCase{"Tab", KeyCode::Tab},
                    KeyNameCase{"Num1", KeyCode('1')}, KeyNameCase{"Num0", KeyCode('0')},
                    KeyNameCase{"z", KeyCode('Z')}, KeyNameCase{"Z", KeyCode('Z')},
                    KeyNameCase{"F1", KeyCode::F1}, KeyNameCase{"F12", KeyCode::F12},
                    KeyNameCase{"OpenBracket", KeyCode('[')},
                    KeyNameCase{"CloseBracket", KeyCode(']')}, KeyNameCase{"F13", std::nullopt},
                    KeyNameCase{"F01", std::nullopt}, KeyNameCase{"Num10", std::nullopt},
                    KeyNameCase{"escape", std::nullopt}, KeyNameCase{"", std::nullopt},
                    KeyNameCase{"1", std::nullopt}, KeyNameCase{"ctrl+z", std::nullopt}));

// The next command is taken in the frame that delivers the last input of the one before. By then
// the hook has already run, so the text queued in frame 17 waits for frame 18.
TEST(QaRunner, ClickThenTextArrivesAfterTheRelease) {
    App app = app_with_script({"click:100,200", "keys:abc"});
    FakeQaHost host;
    const ScriptRun run = run_script(app, host);
    // Click taken at 15; press at 16, release at 17 (where keys is taken); text at 18.
    EXPECT_EQ(frame_of(run, "qa: keys:abc"), 17u);
    ASSERT_EQ(run.inputs[15].size(), 2u);
    EXPECT_TRUE(std::get<platform::PointerButton>(run.inputs[15][1]).pressed);
    const auto& release = std::get<platform::PointerButton>(run.inputs[16].at(0));
    EXPECT_FALSE(release.pressed);
    EXPECT_EQ(release.button, 0);
    EXPECT_EQ(release.x, 100.0f);
    EXPECT_EQ(release.y, 200.0f);
    ASSERT_EQ(run.inputs[17].size(), 1u);
    EXPECT_EQ(std::get<platform::TextInput>(run.inputs[17][0]).text, "abc");
}

// Two presses and two releases fill frames 16 to 19. The drag then takes one frame for the press,
// eight for the moves and one for the release, 20 to 29.
TEST(QaRunner, DoubleClickTakesFourFramesAndDragTen) {
    App app = app_with_script({"dblclick:5,6", "drag:0,0,80,40", "rclick:1,2"});
    FakeQaHost host;
    const ScriptRun run = run_script(app, host);
    EXPECT_EQ(frame_of(run, "qa: drag:0,0,80,40"), 19u);
    EXPECT_EQ(frame_of(run, "qa: rclick:1,2"), 29u);
    // The drag's eight moves, then the release at the end point.
    for (int k = 1; k <= 8; ++k) {
        const auto& m = std::get<platform::PointerMoved>(run.inputs[size_t(19 + k)].at(0));
        EXPECT_FLOAT_EQ(m.x, 10.0f * float(k));
        EXPECT_FLOAT_EQ(m.y, 5.0f * float(k));
    }
    const auto& up = std::get<platform::PointerButton>(run.inputs[28].at(0));
    EXPECT_FALSE(up.pressed);
    EXPECT_EQ(up.x, 80.0f);
    EXPECT_EQ(std::get<platform::PointerButton>(run.inputs[29].at(1)).button, 1);
}

// A positive amount gives a negative wheel delta, and a missing one gives 0. Move and wheel share
// a frame, so each scroll costs only one.
TEST(QaRunner, ScrollMovesAndWheelsInOneFrame) {
    App app = app_with_script({"scroll:400,300,2", "scroll:x,300, 1.5", "scroll:1,2"});
    FakeQaHost host;
    const ScriptRun run = run_script(app, host);
    const auto& in = run.inputs[15];
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(std::get<platform::PointerMoved>(in[0]).x, 400.0f);
    EXPECT_EQ(std::get<platform::Wheel>(in[1]).dy, -2.0f);
    // The amount is the third piece even when an earlier piece is no number.
    EXPECT_EQ(std::get<platform::Wheel>(run.inputs[16].at(1)).dy, -1.5f);
    EXPECT_EQ(std::get<platform::Wheel>(run.inputs[17].at(1)).dy, 0.0f);
}

// The fake window hands the picture back with frame 16, where the file is written, the line
// reported and, as nothing holds the script any more, quit taken too.
TEST(QaRunner, ShotWritesAPngAndHoldsTheScript) {
    const auto dir = std::filesystem::temp_directory_path() / "ivelorn-qa-runner-shot";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "shot.png").string();
    App app = app_with_script({"shot:" + path, "quit"});
    FakeQaHost host;
    const ScriptRun run = run_script(app, host);
    EXPECT_EQ(frame_of(run, "qa: shot " + path), 16u);
    EXPECT_EQ(frame_of(run, "qa: quit"), 16u);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    const auto picture = decode_png(bytes, 1 << 20);
    ASSERT_TRUE(picture.ok()) << picture.error().message;
    EXPECT_EQ(picture->width, 2u);
    EXPECT_EQ(picture->height, 1u);
    EXPECT_EQ(picture->pixels, host.picture.pixels);
    std::filesystem::remove_all(dir);
}

TEST(QaRunner, ShotThatCannotBeWrittenReportsAndGoesOn) {
    App app = app_with_script({"shot:/nonexistent-dir/x/shot.png", "quit"});
    FakeQaHost host;
    const ScriptRun run = run_script(app, host);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_TRUE(run.lines[1].line.starts_with("qa: screenshot failed: ")) << run.lines[1].line;
    EXPECT_EQ(run.closed_at, 16u);
}

// Without a picture the script is not stuck for good: it resumes in the frame after the time-out,
// and the screenshot is asked for just once.
TEST(QaRunner, ShotWithoutResultTimesOutAfter240Frames) {
    App app = app_with_script({"move:1,1", "shot:/tmp/never.png", "move:2,2"});
    FakeQaHost host;
    host.deliver_shots = false;
    const ScriptRun run = run_script(app, host);
    EXPECT_EQ(frame_of(run, "qa: move:1,1"), 15u);
    EXPECT_EQ(frame_of(run, "qa: shot:/tmp/never.png"), 16u);
    // shot_wait is 1 after the request and counts up once a frame; above 240 it gives up.
    EXPECT_EQ(frame_of(run, "qa: screenshot timed out; continuing"), 16u + 240u);
    EXPECT_EQ(frame_of(run, "qa: move:2,2"), 16u + 241u);
    EXPECT_EQ(host.shots_requested.size(), 1u);
}

// What the screen waits for from elsewhere holds the script, however many frames it takes: the
// clipboard's answer to a paste, an adjustment's preview from its worker.
TEST(QaRunner, HoldsTheScriptUntilWhatTheScreenWaitsForHasCome) {
    const struct {
        const char* command;
        void (*complete)(App&);
    } cases[] = {
        {"paste", [](App& app) { paste_answer(app, platform::ClipboardReceived{}, 0.0); }},
        {"filter:blur,8",
         [](App& app) {
             while (step_adjustment_preview(app)) std::this_thread::yield();
         }},
    };
    for (const auto& c : cases) {
        App app = app_with_script({"new:300,200", "stroke:10,10,200,100", c.command, "quit"});
        workspace(app).clipboard.request = [](std::vector<std::string>) {};
        FakeQaHost host;
        // 400 frames go past the 240 after which a screenshot is given up, so these holds do not
        // end by that limit.
        const ScriptRun held = run_script(app, host, 400);
        EXPECT_TRUE(frame_of(held, std::string("qa: ") + c.command)) << c.command;
        EXPECT_FALSE(frame_of(held, "qa: quit")) << c.command;
        // run_frame neither steps the preview nor answers the paste, so both finish only here. The
        // yield in the preview's loop lets the worker thread get on.
        c.complete(app);
        const ScriptRun rest = run_script(app, host, 20);
        EXPECT_TRUE(frame_of(rest, "qa: quit")) << c.command;
    }
}

// Only the first colon separates, so a path may hold more of them. A word without a colon and one
// with nothing after it both give empty arguments.
TEST(QaArguments, SplitAtTheFirstColon) {
    EXPECT_EQ(split_qa_command("open:/a:b").word, "open");
    EXPECT_EQ(split_qa_command("open:/a:b").args, "/a:b");
    EXPECT_EQ(split_qa_command("quit").word, "quit");
    EXPECT_EQ(split_qa_command("quit").args, "");
    EXPECT_EQ(split_qa_command("x:").args, "");
}

// Pieces are trimmed, and one that is no finite number is dropped, so those behind it move up.
// 1e50 is too large for a float and is dropped like inf, while 1e-60 is too small and stays as 0.
TEST(QaArguments, NumbersSkipWhatIsNoFiniteNumber) {
    EXPECT_EQ(qa_numbers(" 1, 2,x, 3.5 ,nan,inf,1e50,+4,-0.5e1,,1e-60, 0x10"),
              (std::vector<float>{1.0f, 2.0f, 3.5f, 4.0f, -5.0f, 0.0f}));
    EXPECT_TRUE(qa_numbers("").empty());
    EXPECT_FALSE(qa_number(" 1").has_value());  // a single piece is read untrimmed
    EXPECT_FALSE(qa_number("+-1").has_value());
    EXPECT_EQ(qa_number(".5"), 0.5f);
}

// The whole piece has to be digits after at most one plus sign. The largest accepted value is 2^64
// - 1; one more is refused, not wrapped round.
TEST(QaArguments, UnsignedDecimal) {
    EXPECT_EQ(qa_unsigned("12"), 12u);
    EXPECT_EQ(qa_unsigned("+7"), 7u);
    EXPECT_EQ(qa_unsigned("18446744073709551615"), UINT64_MAX);
    for (const char* bad : {"", "+", "-1", " 1", "1 ", "1.0", "18446744073709551616", "++1"}) {
        EXPECT_FALSE(qa_unsigned(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace ivelorn
