#pragma once
// The numbers the ODE solver runs with. They live apart from the solver so that the benchmark's
// hand-written ODE scenes run with exactly the same settings as the physics world.

namespace cf::ode_tuning {

/// QuickStep passes per step (its default); enough to keep a full goal cup from leaking.
inline constexpr int kIterations = 20;
/// m/s: the most a contact may push bodies apart to undo penetration in one step.
inline constexpr double kMaxCorrectingVelocity = 10;
/// Contact points kept per shape pair (spheres make one; boxes up to four).
inline constexpr int kMaxContactsPerPair = 4;
/// Coulomb friction of every contact.
inline constexpr double kFriction = 0.5;
/// Sleep: squared speeds (m²/s², rad²/s²) below which a touching body counts as idle, and the
/// idle steps after which it sleeps.
inline constexpr double kSleepLinearSpeedSq = 0.01;
inline constexpr double kSleepAngularSpeedSq = 0.01;
inline constexpr int kSleepIdleSteps = 10;
/// ODE builds that shuffle solver rows draw from one global random source; reseeding it before
/// every step keeps a world's results independent of other worlds in the same process.
inline constexpr unsigned long kSolverSeed = 0;
/// m: contacts let bodies sink this far before pushing back, so resting contacts hold steady.
inline constexpr double kSurfaceLayer = 0.001;
/// Cell sizes of ODE's hash space, as powers of two (0.5 m to 256 m).
inline constexpr int kHashMinLevel = -1;
inline constexpr int kHashMaxLevel = 8;

}  // namespace cf::ode_tuning
