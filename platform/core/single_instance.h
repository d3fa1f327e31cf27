#pragma once
// The single-instance habit of game components: the first instance created becomes
// `T::instance`; later ones leave it alone. The instance is cleared when that component goes,
// so a new world (a test, a reloaded scene) starts without a stale pointer.
//
//   class UIManager : public ComponentOf<UIManager>, public SingleInstance<UIManager> {
//     void OnCreate() override { claimInstance(); ... }
//   };

namespace cf {

template <class T>
class SingleInstance {
 public:
  static inline T* instance = nullptr;

 protected:
  SingleInstance() = default;
  SingleInstance(const SingleInstance&) {}  // copies claim for themselves
  ~SingleInstance() {
    if (owner_ == this) {
      owner_ = nullptr;
      instance = nullptr;
    }
  }
  /// Becomes the instance unless one is set already. Returns true when it did.
  bool claimInstance() {
    if (instance) return false;
    instance = static_cast<T*>(this);
    owner_ = this;
    return true;
  }

 private:
  static inline const SingleInstance* owner_ = nullptr;
};

}  // namespace cf
