// The publisher's components reached through their world: the first of a type in a world is
// its service, a second one or a copy changes nothing, the service ends with its holder, and
// two worlds in one process never see each other's.

#include "platform/core/scene_object.h"
#include "services/ads_manager.h"
#include "services/custom_review_manager.h"
#include "services/events_manager.h"
#include "services/time_interstitial_shower.h"
#include "services_fixture.h"

namespace cupfall::testing {
namespace {

template <class T>
class PublisherService : public ServicesFixture {
 protected:
  void SetUp() override { makeWorld(); }
  /// A new object holding a T, created (its OnCreate has run) after one frame.
  T* holder(cf::World& w, const std::string& name) {
    auto& o = w.create(name);
    T* t = &o.template addComponent<T>();
    w.step(0.05f);
    return t;
  }
  /// Destroys the object if it is still there (a duplicate analytics holder removes its own).
  void destroy(cf::World& w, const std::string& name) {
    if (auto* o = w.find(name)) w.destroy(*o);
    w.step(0.05f);  // freed at the end of the frame
  }
};

using PublisherComponents =
    ::testing::Types<Vantora::AdsManager, Vantora::EventsManager, Vantora::TimeInterstitialShower,
                     Vantora::CustomReviewManager>;
TYPED_TEST_SUITE(PublisherService, PublisherComponents);

TYPED_TEST(PublisherService, TheFirstHolderIsTheServiceUntilItGoes) {
  cf::World& w = *this->world;
  EXPECT_EQ(w.service<TypeParam>(), nullptr) << "no holder yet";
  TypeParam* first = this->holder(w, "First");
  EXPECT_EQ(w.service<TypeParam>(), first);
  this->holder(w, "Second");
  EXPECT_EQ(w.service<TypeParam>(), first) << "a second one is left out";

  // A copy of the holder (a template copy) neither claims nor, when it goes, ends the claim.
  w.copy(*w.find("First")).setName("Copy");
  w.step(0.05f);
  EXPECT_EQ(w.service<TypeParam>(), first);
  this->destroy(w, "Copy");
  EXPECT_EQ(w.service<TypeParam>(), first);

  // The holder goes (a scene reload): no stale pointer, and the next one takes over.
  this->destroy(w, "First");
  this->destroy(w, "Second");
  EXPECT_EQ(w.service<TypeParam>(), nullptr);
  TypeParam* next = this->holder(w, "Next");
  EXPECT_EQ(w.service<TypeParam>(), next);
}

TYPED_TEST(PublisherService, TwoWorldsInOneProcessHaveTheirOwn) {
  cf::World& one = *this->world;
  cf::KeyValueStore otherStore;
  cf::World other;
  other.provide(&otherStore);
  Vantora::PublisherRuntimeOptions o;
  o.clock = &this->clock;
  o.analyticsCheckSeconds = 0;
  o.accessReport = false;
  Vantora::installPublisherServices(other, o);

  TypeParam* mine = this->holder(one, "Services");
  TypeParam* theirs = this->holder(other, "Services");
  ASSERT_NE(mine, theirs);
  EXPECT_EQ(one.service<TypeParam>(), mine);
  EXPECT_EQ(other.service<TypeParam>(), theirs);
  this->world.reset();
  EXPECT_EQ(other.service<TypeParam>(), theirs) << "the other world's holder is untouched";
}

}  // namespace
}  // namespace cupfall::testing
