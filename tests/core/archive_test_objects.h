#pragma once
// Small serialisable classes for the archive tests and the archive fuzz
// target: one with a field of every width, and a holder with a nested object
// of a fixed class plus a counted list of objects read by class name.
// Header-only (inline) so several test programs can use them.
#include <cstdint>
#include <vector>

#include "core/archive.h"
#include "core/object.h"

namespace archive_test {

using QV_Util::Archive;
using QV_Util::ClassInfo;
using QV_Util::Object;
using QV_Util::String;

// Factory functions shared by the test classes.
template <class T>
Object* CreateAndRead(Archive& archive) {
    T* object = new T();
    object->Read(archive);
    return object;
}
template <class T>
Object* MakeNew() {
    return new T();
}
template <class T>
int32_t RegisterTestClass() {
    QV_Util::ClassFactory::Register(T::StaticClassInfo().GetClassName(), &CreateAndRead<T>, &MakeNew<T>);
    return 0;
}

class TestSoldier : public Object {
public:
    static const ClassInfo& StaticClassInfo() {
        static const ClassInfo info("TestSoldier", &Object::StaticClassInfo());
        return info;
    }
    const ClassInfo* GetClassInfo() const override { return &StaticClassInfo(); }
    static int32_t RegisterClass() { return RegisterTestClass<TestSoldier>(); }

    void Read(Archive& archive) override {
        Object::Read(archive);
        rank = archive.ReadInt32();
        morale = archive.ReadFloat();
        serial = archive.ReadInt64();
        alive = archive.ReadBool();
        archive.ReadString(nickname);
    }
    void Write(Archive& archive) const override {
        Object::Write(archive);
        archive.WriteInt32(rank);
        archive.WriteFloat(morale);
        archive.WriteInt64(serial);
        archive.WriteBool(alive);
        archive.WriteString(nickname);
    }
    int32_t GetStreamSize() const override {
        return Object::GetStreamSize() + 4 + 4 + 8 + 1 + Archive::StringStreamSize(nickname);
    }

    int32_t rank = 0;
    float morale = 0.0f;
    int64_t serial = 0;
    bool alive = false;
    String nickname;
};

// Holds references to its members, like the net frames do.
class TestSquad : public Object {
public:
    ~TestSquad() override { ClearMembers(); }

    static const ClassInfo& StaticClassInfo() {
        static const ClassInfo info("TestSquad", &Object::StaticClassInfo());
        return info;
    }
    const ClassInfo* GetClassInfo() const override { return &StaticClassInfo(); }
    static int32_t RegisterClass() { return RegisterTestClass<TestSquad>(); }

    void AddMember(Object* member) {
        member->AddRef();
        members.push_back(member);
    }
    void ClearMembers() {
        for (Object* member : members)
            member->Release();
        members.clear();
    }

    void Read(Archive& archive) override {
        Object::Read(archive);
        QV_Util::ReadNested(archive, leader);
        ClearMembers();
        int32_t count = archive.ReadInt32();
        // Every object takes at least its two string lengths.
        if (!archive.CanRead(int64_t{count} * 8)) {
            archive.Fail();
            return;
        }
        for (int32_t i = 0; i < count && !archive.Failed(); ++i) {
            if (Object* member = QV_Util::ReadByClassName(archive))
                AddMember(member);
        }
    }
    void Write(Archive& archive) const override {
        Object::Write(archive);
        leader.Write(archive);
        archive.WriteInt32(static_cast<int32_t>(members.size()));
        for (const Object* member : members)
            member->Write(archive);
    }
    int32_t GetStreamSize() const override {
        int32_t size = Object::GetStreamSize() + leader.GetStreamSize() + 4;
        for (const Object* member : members)
            size += member->GetStreamSize();
        return size;
    }

    TestSoldier leader;
    std::vector<Object*> members;
};

QV_REGISTER_CLASS(TestSoldier)
QV_REGISTER_CLASS(TestSquad)

}  // namespace archive_test
