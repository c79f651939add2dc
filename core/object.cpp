// Object base, class-info records and the class factory.
#include "core/object.h"

#include <map>

#include "core/archive.h"

namespace QV_Util {
namespace {

// Keeps a process-wide map from class name to create function, make function and class record, and
// uses it to rebuild objects from archives. Classes enter the map through Register;
// ReadByClassName later reads a name, checks it against the allowed kinds and calls the create
// function found under it. Kind tests climb the parent links of the class records until they reach
// null. Object also threads each instance onto a list of live objects and deletes itself when its
// reference count runs out.
struct ClassEntry {
    CreateFunction create;
    MakeFunction make;
    const ClassInfo* info;
};

// Built on the first registration, which may come from any translation
// unit's static initialisers, so it cannot be a plain global.
std::map<String, ClassEntry>& Registry() {
    // Constructed on first use, so registration works whatever order the static initialisers run
    // in.
    static std::map<String, ClassEntry> registry;
    return registry;
}

// The pointer stays good after later registrations, because std::map does not move its elements
// when it grows.
const ClassEntry* FindEntry(const String& className) {
    const auto& registry = Registry();
    auto it = registry.find(className);
    return it == registry.end() ? nullptr : &it->second;
}

Object* CreateNothing(Archive&) { return nullptr; }
Object* MakeNothing() { return nullptr; }

}  // namespace

void ClassFactory::Register(const String& className, CreateFunction create, MakeFunction make,
                            const ClassInfo* info) {
    // emplace leaves an existing entry alone, which makes the repeated registrations from
    // different translation units harmless.
    Registry().emplace(className, ClassEntry{create, make, info});
}

CreateFunction ClassFactory::Find(const String& className) {
    const ClassEntry* entry = FindEntry(className);
    return entry ? entry->create : nullptr;
}

MakeFunction ClassFactory::FindMake(const String& className) {
    const ClassEntry* entry = FindEntry(className);
    return entry ? entry->make : nullptr;
}

const ClassInfo* ClassFactory::FindInfo(const String& className) {
    const ClassEntry* entry = FindEntry(className);
    return entry ? entry->info : nullptr;
}

bool ClassFactory::IsKindOf(const String& className, const ClassInfo* kind) {
    const ClassEntry* entry = FindEntry(className);
    // An unknown name, or one registered without a record, starts at null and so is of no kind.
    for (const ClassInfo* own = entry ? entry->info : nullptr; own; own = own->GetParent()) {
        if (own == kind)
            return true;
    }
    return false;
}

bool ClassKinds::Accepts(const String& className) const {
    if (any_)
        return true;
    auto ofAny = [&className](const std::vector<const ClassInfo*>& kinds) {
        for (const ClassInfo* kind : kinds) {
            if (ClassFactory::IsKindOf(className, kind))
                return true;
        }
        return false;
    };
    // A refused kind wins over an accepted one: with a base class accepted and its subclass
    // refused, the base passes and the subclass does not.
    return ofAny(accepted_) && !ofAny(refused_);
}

int32_t ClassFactory::GetCount() { return static_cast<int32_t>(Registry().size()); }

std::vector<String> ClassFactory::GetNames() {
    std::vector<String> names;
    for (const auto& [name, entry] : Registry())
        names.push_back(name);
    return names;
}

// Constant-initialised, so objects built by other units' static initialisers find a usable list.
Object* Object::liveHead_ = nullptr;

Object::Object() {
    nextLive_ = liveHead_;
    if (liveHead_)
        liveHead_->prevLive_ = this;
    liveHead_ = this;
}

Object::~Object() {
    // Without a predecessor this object is the head, so the head has to move on to the next one.
    if (prevLive_)
        prevLive_->nextLive_ = nextLive_;
    else
        liveHead_ = nextLive_;
    if (nextLive_)
        nextLive_->prevLive_ = prevLive_;
    prevLive_ = nullptr;
    nextLive_ = nullptr;
}

void Object::Release() {
    // The count starts at 0, so a Release with no AddRef before it takes it to -1 and deletes the
    // object too.
    if (--refCount_ <= 0)
        delete this;
}

void Object::SetName(const String& name) {
    if (&name != &name_)
        name_ = name;
}

Object* Object::MatchName(const String& text) { return name_ == text ? this : nullptr; }

const ClassInfo& Object::StaticClassInfo() {
    static const ClassInfo info("Object", nullptr);
    return info;
}

const ClassInfo* Object::GetClassInfo() const { return &StaticClassInfo(); }

// The return value only gives QV_REGISTER_CLASS something to initialise its static with.
int32_t Object::RegisterClass() {
    ClassFactory::Register(StaticClassInfo().GetClassName(), &CreateNothing, &MakeNothing, &StaticClassInfo());
    return 0;
}

bool Object::IsKindOf(const ClassInfo* info) const {
    for (const ClassInfo* own = GetClassInfo(); own; own = own->GetParent()) {
        if (own == info)
            return true;
    }
    return false;
}

// Write puts the class name first, but Read does not expect it: ReadNested or ReadByClassName has
// consumed it by then to choose or check the class.
void Object::Read(Archive& archive) { archive.ReadString(name_); }

void Object::Write(Archive& archive) const {
    archive.WriteString(GetClassInfo()->GetClassName());
    archive.WriteString(name_);
}

int32_t Object::GetMemorySize() const { return 44 + name_.Length(); }

// Must match Write byte for byte: an Object named "Ab" takes 8 + 6 + 2 = 16.
int32_t Object::GetStreamSize() const {
    return Archive::StringStreamSize(GetClassInfo()->GetClassName()) +
           Archive::StringStreamSize(name_);
}

void ReadNested(Archive& archive, Object& object) {
    String className;
    archive.ReadString(className);
    // EnterObject comes last, so it runs only for a matching name and each success is paired with
    // the LeaveObject below.
    if (archive.Failed() || !(className == object.GetClassInfo()->GetClassName()) || !archive.EnterObject()) {
        archive.Fail();
        return;
    }
    object.Read(archive);
    archive.LeaveObject();
}

Object* ReadByClassName(Archive& archive, const ClassKinds& kinds) {
    String className;
    archive.ReadString(className);
    CreateFunction create = archive.Failed() ? nullptr : ClassFactory::Find(className);
    // Tested before EnterObject and create, so a refused name builds nothing and leaves no level
    // open.
    if (create && !kinds.Accepts(className)) {
        archive.Refuse(className);
        return nullptr;
    }
    if (!create || !archive.EnterObject()) {
        archive.Fail();
        return nullptr;
    }
    Object* object = create(archive);
    // Left before the failure test, so the nesting level is restored even when the read failed.
    archive.LeaveObject();
    if (archive.Failed()) {
        // Nobody holds a reference yet, so the half-read object is deleted directly; a null one is
        // harmless here.
        delete object;
        return nullptr;
    }
    return object;
}

}  // namespace QV_Util
