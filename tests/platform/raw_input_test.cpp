/*
 * Checks how a queue of raw input events is cut into frames. feed_frame folds a leading run of the
 * pending events into a FedInput and returns how many it took; the caller passes the rest to the
 * next call with the same state. The cuts keep a press and its release, or a press and a later
 * move, from merging into one frame where the first would be lost. The tests also cover the text
 * form of events and the telling of auto-repeat from fresh presses.
 */
#include "platform/raw_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace ivelorn::platform {
namespace {

PointerMoved move(float x, float y) {
    return PointerMoved{x, y, PointerKind::Mouse, {}};
}
PointerButton press(float x, float y, int button = 0) {
    return PointerButton{button, true, x, y, PointerKind::Mouse, {}};
}
PointerButton release(float x, float y, int button = 0) {
    return PointerButton{button, false, x, y, PointerKind::Mouse, {}};
}
// The keyval stays 0 and the repeat flag keeps its default, so a repeated press in the cases below
// is known only by the key being down already.
Key key(KeyCode code, bool pressed, Modifiers mods = {}) {
    return Key{code, 0, pressed, mods};
}
constexpr Modifiers CTRL{true, false, false, false};

// Feeds `events` frame by frame, as the shell does, and returns how many each frame took.
std::vector<size_t> frame_sizes(FedInput& state, std::vector<RawEvent> events) {
    std::vector<size_t> sizes;
    // The span views the by-value `events`, which lives until the return, so dropping the taken
    // front copies nothing.
    std::span<const RawEvent> pending(events);
    while (!pending.empty()) {
        const size_t n = feed_frame(state, pending);
        if (n == 0) break;  // would loop forever; the expectation below then fails
        sizes.push_back(n);
        pending = pending.subspan(n);
    }
    return sizes;
}

// `frames` lists the events taken by each frame in order, so its numbers add up to the size of
// `events`. `name` becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct SplitCase {
    const char* name;
    std::vector<RawEvent> events;
    std::vector<size_t> frames;
};

class FeedSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(FeedSplit, KeepsEveryTransitionInItsOwnFrame) {
    FedInput state;
    EXPECT_EQ(frame_sizes(state, GetParam().events), GetParam().frames);
}

// An event's modifiers are those in force after it: Ctrl's own press already carries CTRL, and its
// release carries none.
const Key CTRL_DOWN = key(KeyCode::Ctrl, true, CTRL);
const Key CTRL_UP = key(KeyCode::Ctrl, false);

// In "drag_after_press_waits" the move to (1, 1) and the press there share a frame, but the move
// to (5, 5) would carry the pointer off the pressed point, so it opens a second frame that the
// last move joins: {2, 2}. In "shortcut_tap_and_release" Ctrl comes before S and both fit; the
// release of S would undo its press, and the release of Ctrl would change the modifiers after a
// key change, so each waits: {2, 1, 1}.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeedSplit,
    testing::Values(
        SplitCase{"moves_share_a_frame", {move(1, 1), move(2, 2), move(3, 3)}, {3}},
        SplitCase{"move_then_press_share", {move(1, 1), press(1, 1)}, {2}},
        SplitCase{"click_takes_two_frames", {press(1, 1), release(1, 1)}, {1, 1}},
        SplitCase{
            "drag_after_press_waits", {move(1, 1), press(1, 1), move(5, 5), move(6, 6)}, {2, 2}},
        SplitCase{"press_elsewhere_after_press_waits", {press(1, 1, 0), press(9, 9, 1)}, {1, 1}},
        SplitCase{"two_buttons_at_one_point_share", {press(1, 1, 0), press(1, 1, 1)}, {2}},
        SplitCase{"release_with_moves_between",
                  {press(1, 1), move(2, 2), move(3, 3), release(3, 3)},
                  {1, 3}},
        SplitCase{"wheel_and_text_never_split",
                  {press(1, 1), Wheel{0, 1, {}}, TextInput{"a"}, Wheel{0, 1, {}}},
                  {4}},
        SplitCase{"key_tap_takes_two_frames",
                  {key(KeyCode('S'), true), key(KeyCode('S'), false)},
                  {1, 1}},
        SplitCase{"shortcut_in_one_frame", {CTRL_DOWN, key(KeyCode('S'), true, CTRL)}, {2}},
        SplitCase{"modifier_after_key_waits", {key(KeyCode('S'), true), CTRL_DOWN}, {1, 1}},
        SplitCase{
            "shortcut_tap_and_release",
            {CTRL_DOWN, key(KeyCode('S'), true, CTRL), key(KeyCode('S'), false, CTRL), CTRL_UP},
            {2, 1, 1}},
        SplitCase{"key_repeat_is_no_transition",
                  {key(KeyCode('A'), true), key(KeyCode('A'), true), key(KeyCode('A'), true)},
                  {3}},
        SplitCase{"focus_loss_after_press_waits", {press(1, 1), FocusChanged{false}}, {1, 1}},
        SplitCase{"focus_loss_holding_nothing", {move(1, 1), FocusChanged{false}}, {2}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(Feed, StateFollowsEveryEvent) {
    FedInput state;
    const std::vector<RawEvent> events = {
        CTRL_DOWN,           move(10, 20),   press(10, 20, 1), key(KeyCode('Z'), true, CTRL),
        Wheel{0.5f, -2, {}}, TextInput{"é"}, TextInput{"x"},
    };
    // One frame takes all seven: the move comes before the press at the same point, Ctrl before Z,
    // and wheel and text never force a cut.
    ASSERT_EQ(feed_frame(state, events), events.size());
    ASSERT_TRUE(state.pointer.has_value());
    EXPECT_EQ((*state.pointer)[0], 10);
    EXPECT_EQ((*state.pointer)[1], 20);
    EXPECT_TRUE(state.buttons[1]);
    EXPECT_FALSE(state.buttons[0]);
    EXPECT_TRUE(state.keys[size_t('Z')]);
    EXPECT_TRUE(state.keys[size_t(KeyCode::Ctrl)]);
    EXPECT_EQ(state.mods, CTRL);
    EXPECT_EQ(state.wheel_x, 0.5f);
    EXPECT_EQ(state.wheel_y, -2);
    EXPECT_EQ(state.text, "éx");

    // Held state carries over; the wheel and text are per frame.
    const std::vector<RawEvent> next = {PointerLeft{}};
    // Leaving the window clears only the position; button 1 stays held, since no release came.
    ASSERT_EQ(feed_frame(state, next), 1u);
    EXPECT_FALSE(state.pointer.has_value());
    EXPECT_TRUE(state.buttons[1]);
    EXPECT_EQ(state.wheel_y, 0);
    EXPECT_TRUE(state.text.empty());
}

TEST(Feed, FocusLossLetsGoOfEverything) {
    FedInput state;
    const std::vector<RawEvent> held = {CTRL_DOWN, press(1, 1)};
    ASSERT_EQ(feed_frame(state, held), 2u);
    // The press was taken by an earlier frame, so the loss need not wait here and is taken at
    // once, clearing buttons, keys and modifiers without any release events.
    const std::vector<RawEvent> lost = {FocusChanged{false}};
    ASSERT_EQ(feed_frame(state, lost), 1u);
    EXPECT_FALSE(state.buttons[0]);
    EXPECT_FALSE(state.keys.any());
    EXPECT_EQ(state.mods, Modifiers{});
}

TEST(Feed, UnknownButtonsAndKeysOnlyMoveAndModify) {
    FedInput state;
    const std::vector<RawEvent> events = {
        PointerButton{7, true, 4, 4, PointerKind::Mouse, {}},
        Key{KeyCode::None, 0x1008ff13, true, {}},
        Key{KeyCode::None, 0x1008ff13, false, {}},
    };
    // Press and release of KeyCode::None share a frame because no tracked key changes, so there is
    // no transition to keep apart.
    EXPECT_EQ(feed_frame(state, events), 3u);
    EXPECT_EQ((*state.pointer)[0], 4);
    EXPECT_FALSE(state.keys.any());
}

TEST(Feed, EmptyListTakesNothing) {
    FedInput state;
    EXPECT_EQ(feed_frame(state, {}), 0u);
}

TEST(Describe, NamesTheEventAndItsValues) {
    // Coordinates print with one decimal and pressure with three, the latter only when present;
    // the key code prints in decimal ('S' is 83) and the keyval in hexadecimal.
    EXPECT_EQ(describe_event(move(3, 4.5f)), "move 3.0 4.5 mouse");
    EXPECT_EQ(describe_event(PointerButton{0, true, 1, 2, PointerKind::Pen, 0.25f}),
              "button 0 press 1.0 2.0 pen pressure 0.250");
    EXPECT_EQ(describe_event(TextInput{"hi"}), "text \"hi\"");
    EXPECT_EQ(describe_event(Key{KeyCode('S'), 0x73, true, CTRL}), "key press 83 keyval 0x73 ctrl");
    EXPECT_EQ(describe_event(Key{KeyCode('V'), 0x76, true, CTRL, true}),
              "key press 86 keyval 0x76 ctrl repeat");
}

// A held key sends presses without releases between them: every press after the first is the
// keyboard's auto-repeat, per key, until the key comes up.
TEST(HeldKeys, PressesWhileDownAreRepeats) {
    HeldKeys held;
    EXPECT_FALSE(held.repeats(55, true));
    EXPECT_TRUE(held.repeats(55, true));
    EXPECT_FALSE(held.repeats(37, true));  // another key pressed meanwhile is new
    EXPECT_TRUE(held.repeats(55, true));
    // A release is never a repeat itself, but it must still be passed in: it clears the key, which
    // makes the next press of 55 a fresh one.
    EXPECT_FALSE(held.repeats(55, false));
    EXPECT_FALSE(held.repeats(55, true));    // pressed again after its release
    EXPECT_FALSE(held.repeats(9999, true));  // a code out of range is never a repeat
    EXPECT_FALSE(held.repeats(9999, true));
}

}  // namespace
}  // namespace ivelorn::platform
