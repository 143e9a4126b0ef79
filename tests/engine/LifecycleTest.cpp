/*
 * Steps an engine player by hand against a fake clock and checks what scene objects and components
 * do: hook order, activation, destruction, scene loads, lookup, cloning, parenting, and posted or
 * failing work. The fixture points a global at its event list, recorder components append
 * "tag:hook" to it, and tests drain it with Take() and compare it with the expected sequence.
 * Because Take() empties the list, a comparison covers just what happened since the last drain.
 * Activation and parenting act at once, while Start, Update and pending destruction need a Step.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"

namespace {

using namespace Engine;

// Points at the running fixture's list from SetUp until the fixture's destructor, and is null
// otherwise, when Note drops the event.
std::vector<std::string>* g_events = nullptr;

// Turns hook calls into comparable text. The tag is read when a hook fires, so
// AddComponent<Recorder>()->tag = "d" on an active object still logs "r:Awake" and "r:OnEnable":
// both ran before the assignment. Draining the list after tagging removes them.
struct Recorder : Component {
    std::string tag = "r";
    void Note(const char* hook) {
        if (g_events) g_events->push_back(tag + ":" + hook);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// Carries a value through Instantiate. Clone starts from a default Counter and copies by hand, so
// a field added here also needs a line there.
struct Counter : Component {
    int value = 0;
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<Counter>();
        c->value = value;
        return c;
    }
};

// Owns the clock, the player and the event list. Member order matters: the player is built from
// the clock, so the clock comes first, and since members die in reverse order the player goes
// before the clock and the events.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { g_events = &events; }
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
    FakeClock clock;
    Player player{clock};

  public:
    ~EngineTest() override {
        g_events = nullptr;  // the player's tear-down destroys the remaining objects without recording
    }
};

using Events = std::vector<std::string>;

TEST_F(EngineTest, LifecycleRunsInOrderOverFrames) {
    SceneObject* obj = SceneObject::Create("a");
    // Awake and OnEnable run inside AddComponent because the object is active; Start waits for the
    // first frame.
    obj->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (Events{"r:Awake", "r:OnEnable"}));

    player.Step(0.1);
    EXPECT_EQ(Take(), (Events{"r:Start", "r:Update", "r:LateUpdate"}));
    player.Step(0.1);
    EXPECT_EQ(Take(), (Events{"r:Update", "r:LateUpdate"}));

    // The list is read after the frame, so a lone OnDisable shows both that the hook ran and that
    // the inactive object got no Update.
    obj->SetActive(false);
    player.Step(0.1);
    EXPECT_EQ(Take(), (Events{"r:OnDisable"}));
    // Coming back brings OnEnable but no second Start.
    obj->SetActive(true);
    player.Step(0.1);
    EXPECT_EQ(Take(), (Events{"r:OnEnable", "r:Update", "r:LateUpdate"}));

    // The doomed object still gets Update and LateUpdate in this frame; OnDisable then precedes
    // OnDestroy.
    Object::Destroy(obj);
    EXPECT_TRUE(*obj) << "destruction waits for the end of the frame";
    player.Step(0.1);
    EXPECT_EQ(Take(), (Events{"r:Update", "r:LateUpdate", "r:OnDisable", "r:OnDestroy"}));
    EXPECT_EQ(SceneObject::Find("a"), nullptr);
}

TEST_F(EngineTest, InactiveObjectWakesOnlyWhenActivated) {
    SceneObject* parent = SceneObject::Create("p");
    parent->SetActive(false);
    SceneObject* child = SceneObject::Create("c");
    child->transform()->SetParent(parent->transform());
    // Added once the child sits under an inactive parent. Added before SetParent, while the child
    // was active, the recorder would have had its Awake at once.
    child->AddComponent<Recorder>();
    player.Step(0.1);
    EXPECT_TRUE(Take().empty());
    parent->SetActive(true);
    player.Step(0.1);
    EXPECT_EQ(Take(), (Events{"r:Awake", "r:OnEnable", "r:Start", "r:Update", "r:LateUpdate"}));
}

TEST_F(EngineTest, DisabledComponentGetsNoStartUntilEnabled) {
    SceneObject* obj = SceneObject::Create("a");
    auto* r = obj->AddComponent<Recorder>();
    // Disabling before the first frame holds back Start but not Awake, which has already run.
    // Start then comes in the first frame after enabling.
    r->SetEnabled(false);
    EXPECT_EQ(Take(), (Events{"r:Awake", "r:OnEnable", "r:OnDisable"}));
    player.Step(0.1);
    EXPECT_TRUE(Take().empty());
    r->SetEnabled(true);
    player.Step(0.1);
    EXPECT_EQ(Take(), (Events{"r:OnEnable", "r:Start", "r:Update", "r:LateUpdate"}));
}

TEST_F(EngineTest, DestroyedObjectsCompareAsMissing) {
    SceneObject* obj = SceneObject::Create("gone");
    auto* counter = obj->AddComponent<Counter>();
    // References to the object and to its component both read as null once the frame that destroys
    // the object is over.
    WeakRef<SceneObject> ref(obj);
    WeakRef<Counter> cref(counter);
    ASSERT_TRUE(ref.alive());
    Object::Destroy(obj);
    player.Step(0.1);
    EXPECT_FALSE(ref.alive());
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(cref.get(), nullptr);
    EXPECT_FALSE(IsAlive(nullptr));

    SceneObject* other = SceneObject::Create("other");
    auto* c2 = other->AddComponent<Counter>();
    WeakRef<Counter> c2ref(c2);
    // Removes one component within the call, with no frame needed; its object stays alive.
    Object::DestroyImmediate(c2);
    EXPECT_EQ(c2ref.get(), nullptr);
    EXPECT_EQ(other->GetComponent<Counter>(), nullptr);
    EXPECT_TRUE(IsAlive(other));
}

// A destroy hook that makes objects under the dying tree (a list drawing again) gets them destroyed with it,
// and one that always makes more stops after a few rounds; the next frames run on without them.
struct Redraw : Component {
    int rounds = 1;  // objects each OnDestroy makes; <0: one more on every OnDestroy of what it made
    // Borrowed from the test and must be set before OnDestroy runs. The entries are weak so that
    // recording a row does not keep it alive.
    std::vector<std::weak_ptr<Object>>* made = nullptr;
    // Makes a row under the object being destroyed. With rounds at 1 the row holds just a Recorder
    // and the chain ends there. With -1 the row gets its own Redraw, so destroying it makes
    // another row inside it, and the chain ends only if the engine cuts it off.
    void OnDestroy() override {
        if (rounds == 0) return;
        SceneObject* row = SceneObject::Create("row");
        row->transform()->SetParent(sceneObject()->transform(), false);
        row->AddComponent<Recorder>()->tag = "row";
        if (rounds < 0) {
            Redraw* again = row->AddComponent<Redraw>();
            again->rounds = -1;
            again->made = made;
        }
        made->push_back(row->weak_from_this());
    }
};

TEST_F(EngineTest, ObjectsMadeUnderATreeWhileItIsDestroyedGoWithIt) {
    for (int rounds : {1, -1}) {
        SCOPED_TRACE(rounds);
        std::vector<std::weak_ptr<Object>> made;
        SceneObject* chat = SceneObject::Create("chat");
        SceneObject* content = SceneObject::Create("content");
        content->transform()->SetParent(chat->transform(), false);
        Redraw* r = content->AddComponent<Redraw>();
        r->rounds = rounds;
        r->made = &made;
        player.Step(0.1);
        Object::Destroy(chat);
        player.Step(0.1);
        ASSERT_FALSE(made.empty());
        // A row passes if it has been freed, or if something still holds it but it is marked
        // destroyed.
        for (auto& w : made) {
            auto p = w.lock();
            EXPECT_TRUE(!p || p->destroyed());
        }
        EXPECT_EQ(SceneObject::Find("row"), nullptr);
        // Two more frames must run without tripping over leftovers; Take() then discards the row
        // recorders' events before the next pass.
        player.Step(0.1);
        player.Step(0.1);
        Take();
    }
}

TEST_F(EngineTest, DelayedDestroyWaitsForGameTime) {
    SceneObject* obj = SceneObject::Create("later");
    WeakRef<SceneObject> ref(obj);
    Object::Destroy(obj, 1.0);
    // Nine frames reach 0.9 s, short of the delay, and two more reach 1.1 s, past it. Frame ten is
    // not checked: a sum of 0.1 steps can land just beside 1.0.
    player.StepFrames(9, 0.1);
    EXPECT_TRUE(ref.alive());
    player.StepFrames(2, 0.1);
    EXPECT_FALSE(ref.alive());
}

TEST_F(EngineTest, PersistentRootsSurviveSceneLoadOthersDoNot) {
    SceneManager::RegisterScene("Battle", [] { SceneObject::Create("BattleRoot"); });
    SceneObject* kept = SceneObject::Create("kept");
    kept->DontDestroyOnLoad();
    SceneObject* keptChild = SceneObject::Create("child");
    // The child is not marked persistent itself; it survives because its root is.
    keptChild->transform()->SetParent(kept->transform());
    SceneObject* dropped = SceneObject::Create("dropped");
    dropped->AddComponent<Recorder>()->tag = "d";
    WeakRef<SceneObject> droppedRef(dropped), keptRef(kept), childRef(keptChild);
    Take();

    // The request stays pending until the next Step, which drops the old scene's objects and
    // leaves the registered callback's BattleRoot in place.
    auto op = SceneManager::LoadSceneAsync("Battle");
    EXPECT_FALSE(op->isDone());
    player.Step(0.1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_FALSE(droppedRef.alive());
    EXPECT_TRUE(keptRef.alive());
    EXPECT_TRUE(childRef.alive());
    EXPECT_NE(SceneObject::Find("BattleRoot"), nullptr);
    EXPECT_EQ(SceneManager::activeSceneName(), "Battle");
    // There is no Start or Update for "d": the old scene is gone before its objects get a turn in
    // this frame.
    EXPECT_EQ(Take(), (Events{"d:OnDisable", "d:OnDestroy"}));
    EXPECT_DOUBLE_EQ(Time::timeSinceLevelLoad(), 0.0);

    // An unregistered name is reported through the operation once the frame has run.
    auto bad = SceneManager::LoadSceneAsync("Nowhere");
    player.Step(0.1);
    EXPECT_TRUE(bad->failed());
}

TEST_F(EngineTest, FindByNameAndPathSkipsInactive) {
    SceneObject* root = SceneObject::Create("nodestroy");
    SceneObject* ui = SceneObject::Create("UIRoot");
    ui->transform()->SetParent(root->transform());
    SceneObject* cam = SceneObject::Create("UICamera");
    cam->transform()->SetParent(ui->transform());

    struct Case {
        const char* query;
        SceneObject* expected;
    };
    // A bare name matches at any depth, a path is followed from the root with or without a leading
    // slash, and a missing step or an empty query gives null.
    for (const Case& c : {Case{"nodestroy/UIRoot/UICamera", cam}, Case{"/nodestroy/UIRoot", ui},
                          Case{"UICamera", cam}, Case{"nodestroy/Missing", nullptr}, Case{"", nullptr}})
        EXPECT_EQ(SceneObject::Find(c.query), c.expected) << c.query;

    // Switching off the middle object hides the camera too, though the camera's own flag is
    // untouched.
    ui->SetActive(false);
    EXPECT_EQ(SceneObject::Find("nodestroy/UIRoot/UICamera"), nullptr);
    EXPECT_EQ(SceneObject::Find("UICamera"), nullptr);
    EXPECT_EQ(root->transform()->Find("UIRoot/UICamera"), cam->transform())
        << "transform lookup sees inactive";
    EXPECT_EQ(cam->FullPath(), "nodestroy/UIRoot/UICamera");
}

TEST_F(EngineTest, InstantiateCopiesTreeThroughClone) {
    SceneObject* tmpl = SceneObject::Create("Unit");
    tmpl->AddComponent<Counter>()->value = 7;
    tmpl->SetLayer(8);
    SceneObject* child = SceneObject::Create("Weapon");
    child->transform()->SetParent(tmpl->transform());
    child->transform()->SetLocalPosition({1, 2, 3});

    // The copied root gains "(Clone)" while its child keeps the plain name, so "Weapon" can still
    // be looked up. The value 7 arrives through Counter::Clone.
    SceneObject* copy = Instantiate(*tmpl);
    EXPECT_EQ(copy->name(), "Unit(Clone)");
    EXPECT_NE(copy, tmpl);
    ASSERT_NE(copy->GetComponent<Counter>(), nullptr);
    EXPECT_EQ(copy->GetComponent<Counter>()->value, 7);
    EXPECT_EQ(copy->layer(), 8);
    Transform* w = copy->transform()->Find("Weapon");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->localPosition(), (Vec3{1, 2, 3}));
    EXPECT_NE(w, child->transform());
}

TEST_F(EngineTest, RegistryAddsByTypeNameAndSendMessageReachesBoundMethods) {
    ComponentRegistry::Register<Counter>("Zentho.test.Counter");
    SceneObject* obj = SceneObject::Create("reg");
    EXPECT_TRUE(ComponentRegistry::FindType("Zentho.test.Counter"));
    EXPECT_EQ(ComponentRegistry::Add(obj, "Zentho.test.Nope"), nullptr);
    Component* c = ComponentRegistry::Add(obj, "Zentho.test.Counter");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(obj->GetComponent("Zentho.test.Counter"), c);
    // The registered name belongs to the type, so a component added through the template reports
    // it as well.
    EXPECT_EQ(obj->AddComponent<Counter>()->typeName(), "Zentho.test.Counter");

    std::string got;
    // The cast needs exactly std::string. A bare literal would be stored as const char* and
    // any_cast would throw, hence the explicit std::string in the call below.
    c->BindMethod("LoginCallBack", [&](const std::any& a) { got = std::any_cast<std::string>(a); });
    EXPECT_TRUE(obj->SendMessage("LoginCallBack", std::string("code=4")));
    EXPECT_EQ(got, "code=4");

    LogCapture log;
    // The last argument says whether a receiver is required. Both calls return false, but just the
    // first logs, so the error count stays at one.
    EXPECT_FALSE(obj->SendMessage("Nobody", {}, true));
    EXPECT_TRUE(log.Contains("SendMessage Nobody has no receiver!"));
    EXPECT_FALSE(obj->SendMessage("Nobody", {}, false));
    EXPECT_EQ(log.Count(LogType::Error), 1u);
}

TEST_F(EngineTest, SetParentKeepsWorldPlacement) {
    SceneObject* a = SceneObject::Create("a");
    a->transform()->SetPosition({10, 0, 0});
    a->transform()->SetLocalScale({2, 2, 2});
    a->transform()->SetLocalRotation(Quat::Euler(0, 90, 0));
    SceneObject* b = SceneObject::Create("b");
    b->transform()->SetPosition({10, 0, 4});
    // Keeping b in place under a parent scaled by 2 means its local offset shrinks from 4 to 2 and
    // its local scale becomes 0.5, since 0.5 * 2 = 1.
    b->transform()->SetParent(a->transform(), true);
    Vec3 p = b->transform()->position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.z, 4, 1e-4);
    EXPECT_NEAR(b->transform()->lossyScale().x, 1, 1e-5);
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(a->transform()->childCount(), 1);
    a->transform()->SetParent(b->transform());  // a cycle is refused
    EXPECT_EQ(a->transform()->parent(), nullptr);
}

TEST_F(EngineTest, LongChildListsKeepTheirOrderWhicheverEndAChildLeaves) {
    SceneObject* pool = SceneObject::Create("pool");
    SceneObject* away = SceneObject::Create("away");
    // Expected order of the pool's children. Each change below is made to the pool and to this
    // vector, and the two are then compared.
    std::vector<Transform*> model;
    for (int i = 0; i < 60; ++i) {
        SceneObject* c = SceneObject::Create("c" + std::to_string(i));
        c->transform()->SetParent(pool->transform(), false);
        model.push_back(c->transform());
    }
    std::vector<Transform*> out;
    // Compares the list, the count and both index directions. A failing ASSERT returns from this
    // lambda, not from the test, so later steps still run.
    auto check = [&](int step) {
        auto ch = pool->transform()->children();
        ASSERT_EQ(std::vector<Transform*>(ch.begin(), ch.end()), model) << "step " << step;
        ASSERT_EQ(pool->transform()->childCount(), static_cast<int>(model.size()));
        for (std::size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(model[i]->GetSiblingIndex(), static_cast<int>(i)) << "step " << step;
            ASSERT_EQ(pool->transform()->Child(static_cast<int>(i)), model[i]);
        }
    };
    // Taken from the front (a pool's oldest), the back, the middle; parked again at the back; reordered.
    unsigned seed = 7;
    // Small repeatable generator: unsigned overflow wraps, and the shift drops the low bits, which
    // repeat soonest. From seed 7 the first draw is 13397077 % 5 = 2, so step 0 takes a child near
    // the back. n must not be zero, so callers check for empty lists first.
    auto next = [&](std::size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 8) % n);
    };
    // 0 removes one of the first three, 1 removes from anywhere, 2 removes one of the last three,
    // 3 parks a removed child again, and 4 reorders. Operation 3 also reorders when nothing is
    // out; with an empty pool the others do nothing.
    for (int step = 0; step < 400; ++step) {
        int op = static_cast<int>(next(5));
        if (op <= 1 && !model.empty()) {
            std::size_t i = op == 0 ? next(std::min<std::size_t>(3, model.size())) : next(model.size());
            model[i]->SetParent(away->transform(), false);
            out.push_back(model[i]);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op == 2 && !model.empty()) {
            // Counts from the back: with 60 children, draws 0 to 2 give indexes 59 to 57.
            std::size_t i = model.size() - 1 - next(std::min<std::size_t>(3, model.size()));
            model[i]->SetParent(away->transform(), false);
            out.push_back(model[i]);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op == 3 && !out.empty()) {
            std::size_t i = next(out.size());
            // A returning child joins at the end, whatever place it had before.
            out[i]->SetParent(pool->transform(), false);
            model.push_back(out[i]);
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (!model.empty()) {
            std::size_t i = next(model.size()), to = next(model.size());
            Transform* t = model[i];
            // The target index applies to the list with the child already taken out. Moving A in
            // [A, B, C] to 2 leaves [B, C] and then gives [B, C, A], so erase must come before
            // insert.
            t->SetSiblingIndex(static_cast<int>(to));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(to), t);
        }
        check(step);
    }
    for (Transform* t : model)
        EXPECT_EQ(SceneObject::Find("pool/" + t->sceneObject()->name()), t->sceneObject());
    // Takes the remaining children along in the same call; those moved to the other parent are
    // untouched.
    Object::DestroyImmediate(pool);
    for (Transform* t : model) EXPECT_TRUE(t->sceneObject()->destroyed());
    EXPECT_EQ(away->transform()->childCount(), static_cast<int>(out.size()));
}

TEST_F(EngineTest, ReparentingRunsTheHooksOfWhatChangesOnly) {
    SceneObject* on = SceneObject::Create("on");
    SceneObject* on2 = SceneObject::Create("on2");
    SceneObject* off = SceneObject::Create("off");
    off->SetActive(false);
    SceneObject* item = SceneObject::Create("item");
    item->AddComponent<Recorder>()->tag = "item";
    SceneObject* deep = SceneObject::Create("deep");
    deep->transform()->SetParent(item->transform(), false);
    Take();
    // From no parent to an active one, then to another: the item stays active throughout, so no
    // hook may fire.
    item->transform()->SetParent(on->transform(), false);
    item->transform()->SetParent(on2->transform(), false);
    EXPECT_TRUE(Take().empty()) << "awake and enabled, staying active";
    item->transform()->SetParent(off->transform(), false);
    EXPECT_EQ(Take(), (Events{"item:OnDisable"}));
    // A component added deep in the subtree while it is parked wakes when the subtree comes back.
    deep->AddComponent<Recorder>()->tag = "deep";
    EXPECT_TRUE(Take().empty());
    // The item woke earlier and just gets OnEnable, while the new component gets Awake first. The
    // parent's hooks come before the child's. No Start appears because no frame runs in this test.
    item->transform()->SetParent(on->transform(), false);
    EXPECT_EQ(Take(), (Events{"item:OnEnable", "deep:Awake", "deep:OnEnable"}));
    item->transform()->SetParent(on2->transform(), false);
    EXPECT_TRUE(Take().empty());
}

TEST_F(EngineTest, ComponentsCarryTheirObjectsName) {
    SceneObject* obj = SceneObject::Create("before");
    auto* c = obj->AddComponent<Counter>();
    // Renaming after the component was added shows that the name follows the object and is not
    // fixed at creation.
    obj->SetName("after");
    EXPECT_EQ(c->name(), "after");
    EXPECT_EQ(obj->transform()->name(), "after");
}

TEST_F(EngineTest, PostedWorkRunsFirstOnTheMainThread) {
    SceneObject::Create("x")->AddComponent<Recorder>();
    Take();
    // The join guarantees the work is queued before Step. The callback runs inside Step, on the
    // test's thread, so it can touch the events without a lock.
    std::thread t([&] { player.Post([&] { events.push_back("posted"); }); });
    t.join();
    player.Step(0.1);
    EXPECT_EQ(Take(), (Events{"posted", "r:Start", "r:Update", "r:LateUpdate"}));
}

}  // namespace

namespace {

// A phase of the frame that fails is logged on its own; the phases after it still run in that frame.
TEST_F(EngineTest, AFailingPhaseIsLoggedAndTheRestOfTheFrameRuns) {
    Engine::LogCapture log;
    int failures = 0;
    std::vector<std::string> ran;
    player.AddPhaseHook(Player::Phase::Input, [&] { ran.push_back("input"); });
    // This hook throws in both frames and stays registered, hence two failures. The second Render
    // hook still runs, so a throw does not cut short its own phase either.
    player.AddPhaseHook(Player::Phase::Render, [&] {
        ++failures;
        throw std::runtime_error("render hook broken");
    });
    player.AddPhaseHook(Player::Phase::Render, [&] { ran.push_back("render"); });
    player.AddPhaseHook(Player::Phase::Gui, [&] { ran.push_back("gui"); });
    // Queued once, so it fails in the first frame; the input hook still runs after it.
    player.Post([] { throw std::runtime_error("posted work broken"); });
    for (int frame = 0; frame < 2; ++frame) EXPECT_NO_THROW(player.Step(0.1));
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"input", "render", "gui", "input", "render", "gui"}));
    EXPECT_TRUE(log.Contains("render hook broken"));
    EXPECT_TRUE(log.Contains("posted work broken"));
}

}  // namespace
