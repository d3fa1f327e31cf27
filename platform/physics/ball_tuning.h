#pragma once
// The numbers the ball solver runs with, in one place.

namespace cf::ball_tuning {

/// Solver passes per step: each moves the bodies a fraction of the step and solves the
/// contacts once, which holds deep piles far better than many passes over one long move: the
/// weight of a pile travels down one layer of contacts per pass, and a shorter move lets each
/// ball sink less before its contact pushes back. Four cost about 11% more than three; why four:
/// see kContactHertz.
inline constexpr int kSubsteps = 4;
/// Contacts act as stiff damped springs of this frequency (Hz) while bodies overlap, and never
/// push overlapping bodies apart faster than kMaxPushOut (m/s).
///
/// What matters to a pile at rest is the spring's turn per sub-step, 2π · hertz / sub-step rate:
/// the push-out pass moves overlapping balls apart at the spring's speed, and the one relax pass
/// after it cannot take all of that speed back through a pile many contacts deep, so some of it
/// stays in the balls every sub-step. At half a turn (three sub-steps at 75 Hz, or four at
/// 100 Hz) a planar pile of 4000 balls never comes to rest: 1 m/s rms 5 s after its last ball
/// landed, its bottom row as fast as its top. Four sub-steps at 75 Hz (three eighths of a turn)
/// keep the spring as stiff, so a pile rests as shallow, and leave 0.07 m/s; a softer spring at
/// three sub-steps (60 Hz) leaves 0.37 and rests deeper.
inline constexpr float kContactHertz = 75;
inline constexpr float kContactDampingRatio = 5;
/// The contact frequency stays below this share of the sub-step rate, three eighths of a turn
/// per sub-step (see kContactHertz): a longer step softens the springs rather than let its piles
/// gain energy. At half a turn, 500 balls resting in a cup 22 wide stepped at 0.03 s trembled at
/// 1.6 m/s rms (the general solver: 0.16; at three eighths: 0.04).
inline constexpr float kMaxHertzPerSubstepRate = 0.375f;
/// At 10 m/s a burst of balls landing from 30 m on the ones below it threw one over a wall
/// 20 m higher (the relay pour benchmark): a deep overlap pushed out at that speed gives a ball
/// the energy of a 5 m fall. At 5 none leaves; much below that a stream landing on a pile sinks
/// into it before it is pushed out, and a pile under a pour rests deeper.
inline constexpr float kMaxPushOut = 5;
/// m: contacts are made this far before the surfaces meet. None: as with the general solver,
/// a fast ball sinks into what it hits and is pushed back out, which spreads a stream as it
/// lands. Made 1 cm early, a ball stops at the surface instead, without the rebound of the
/// push-out, and a stream flows on over the pile as a tighter column than the general solver's.
inline constexpr float kSpeculativeDistance = 0;
/// m: a ball contact that starts a step deeper than this starts from nothing instead of the
/// last step's impulse, which mostly pushed the overlap apart and would push again: the two
/// pushes add up, and a set of balls placed overlapping threw balls out at up to 35 m/s when let
/// go (the general solver: at most 15). At 5 cm none is thrown; a settled
/// pile, whose overlaps are the slop, keeps its warm start.
inline constexpr float kWarmStartDepth = 0.05f;
/// The damping ratio of a contact deeper than kWarmStartDepth that a body let go (kinematic until
/// then) starts the step in: an overlap it was placed in, not one it struck. At 20 such an overlap
/// is pushed apart at about a tenth of its depth per 0.01 s, the general solver's rate. At 5, as
/// struck contacts are, the launch cup's set (placed 0.28 m deep) jammed in the upturned cup and
/// then broke out sideways: seven balls spread 4.6-6.1 m wide in the first 20 m of their fall
/// (now 3.3-3.5, the general solver 2.1-3.0). Struck contacts keep 5, or piles sink deeper.
inline constexpr float kPlacedDampingRatio = 20;
/// m: overlap allowed at rest, so that resting contacts stay made from step to step.
inline constexpr float kLinearSlop = 0.0005f;
/// Coulomb friction of every contact, the general solver's. With 0.3 balls rolled and slid
/// down the course's slopes faster and reached the first brick row up to half a second sooner
/// than on the general solver; a pile's slope is steeper the higher it is. No restitution: a
/// share of the speed given back on impact made streams scatter further than the general
/// solver's push-out does.
inline constexpr float kFriction = 0.5f;
/// Sleep: squared speeds (m²/s², rad²/s²) below which a body counts as idle, and the idle steps
/// after which a group of touching bodies sleeps together.
inline constexpr float kSleepLinearSpeedSq = 0.01f;
inline constexpr float kSleepAngularSpeedSq = 0.01f;
inline constexpr int kSleepIdleSteps = 10;
/// m²/s²: a ball moving faster than this wakes the sleeping balls it comes near, and m: how far
/// apart it still wakes them (a sleeper it touches wakes whatever its speed).
inline constexpr float kWakeSpeedSq = kSleepLinearSpeedSq;
inline constexpr float kWakeGap = 0.01f;
/// m/s: a kinematic body moved faster than this jumps there, pushing nothing.
inline constexpr float kJumpSpeed = 50;
/// m: wake boxes reach this far past a shape that left, to catch what rested on it.
inline constexpr float kWakeMargin = 0.05f;
/// m: cells of the grid of shapes other than balls.
inline constexpr float kShapeCell = 2;

}  // namespace cf::ball_tuning
