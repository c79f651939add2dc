#pragma once
// Serialisable, reference-counted objects.
//
// Every object that is shared by counting or carried in an archive (save
// games, the options file, every network message) derives from Object. Each
// class has one ClassInfo record (its name and its parent's record), which
// gives run-time type tests and the name that tags the object in every byte
// stream. ClassFactory maps that name back to a create function, so a reader
// can rebuild an object of the right class from the name it finds.
//
// A class X that is read from streams by name:
//   header:  class X : public Parent { QV_DECLARE_FACTORY_CLASS(X) ... };
//            QV_REGISTER_CLASS(X)      (after the class, in its namespace)
//   source:  QV_DEFINE_FACTORY_CLASS(X, "X", Parent)
// and overrides Read, Write and GetStreamSize for its own fields, calling the
// parent's first; GetStreamSize must equal the bytes Write appends exactly.
// Classes only shared by reference use QV_DECLARE_CLASS / QV_DEFINE_CLASS.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/string.h"

namespace QV_Util {

class Archive;
class Object;

// Builds an object of one class from an archive positioned just after the
// class name: default values, then the object's Read. Count 0. May be null
// (abstract classes make no object).
using CreateFunction = Object* (*)(Archive&);
// Builds an object of one class with its default values (null for abstract
// classes); lets tests check every registered class's writer.
using MakeFunction = Object* (*)();

class ClassInfo {
public:
    ClassInfo(const char* className, const ClassInfo* parent)
        : parent_(parent), className_(className) {}
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;

    const ClassInfo* GetParent() const { return parent_; }  // null only for Object
    const String& GetClassName() const { return className_; }

private:
    const ClassInfo* parent_;
    String className_;
};

// One process-wide map from class name (case-sensitive) to create function,
// filled during static initialisation.
class ClassFactory {
public:
    // Inserts the entry unless the name is present (the first one stays).
    // info is the class's record; without one the name is of no kind.
    static void Register(const String& className, CreateFunction create, MakeFunction make,
                         const ClassInfo* info = nullptr);
    // Null when the name is unknown.
    static CreateFunction Find(const String& className);
    static MakeFunction FindMake(const String& className);
    // The class record registered under the name; null when unknown.
    static const ClassInfo* FindInfo(const String& className);
    // True when the name is registered with a class that is kind or
    // derives from it; nothing is built to tell.
    static bool IsKindOf(const String& className, const ClassInfo* kind);
    static int32_t GetCount();
    // The registered names in key order.
    static std::vector<String> GetNames();
};

// The kinds of object a reader of outside bytes accepts, told by class name
// before anything is built: a name whose class is of one of the accepted
// kinds and of none of the refused ones. The default accepts every
// registered class (tools that show any archive).
class ClassKinds {
public:
    ClassKinds() = default;
    ClassKinds(std::initializer_list<const ClassInfo*> accepted, std::initializer_list<const ClassInfo*> refused = {})
        : any_(false), accepted_(accepted), refused_(refused) {}
    bool Accepts(const String& className) const;

private:
    bool any_ = true;
    std::vector<const ClassInfo*> accepted_;
    std::vector<const ClassInfo*> refused_;
};

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = 0;

    // This object when its name equals text exactly (case-sensitive), else null.
    virtual Object* MatchName(const String& text);
    virtual const ClassInfo* GetClassInfo() const;
    // Reads the object name; derived classes then read their own fields in
    // the order their Write writes them. Errors stick in the archive.
    virtual void Read(Archive& archive);
    // Writes the class name and the object name; derived classes append.
    virtual void Write(Archive& archive) const;
    // 44 plus the name's length; derived classes add their own data.
    virtual int32_t GetMemorySize() const;
    // Exactly the bytes Write produces: 8 + class name + object name here.
    virtual int32_t GetStreamSize() const;
    virtual uint8_t GetChecksum() const { return 0; }

    // Holders add a reference when they store the object and release it when
    // they drop it; the last release deletes it.
    void AddRef() { ++refCount_; }
    void Release();
    int32_t GetRefCount() const { return refCount_; }

    const String& GetName() const { return name_; }
    void SetName(const String& name);

    // True when info is this object's class or one of its ancestors.
    bool IsKindOf(const ClassInfo* info) const;

    static const ClassInfo& StaticClassInfo();
    static int32_t RegisterClass();

    // The process-wide list of live objects, newest first.
    static Object* FirstLive() { return liveHead_; }
    Object* NextLive() const { return nextLive_; }
    Object* PrevLive() const { return prevLive_; }

private:
    String name_;
    int32_t refCount_ = 0;
    Object* prevLive_ = nullptr;
    Object* nextLive_ = nullptr;

    static Object* liveHead_;
};

// Reads an object of a fixed class that a holder writes inside its payload:
// checks the class name, then calls the object's Read. On a different name
// the archive fails and nothing more is read.
void ReadNested(Archive& archive, Object& object);
// Reads an object of a registered class that a holder writes inside its
// payload: its class name, then the object through the class factory. Null
// (and the archive failed) on an unknown name, a half-read object, or
// objects nested deeper than the archive allows; null and the archive
// refused (Archive::Refuse), with nothing built, on a name outside kinds.
Object* ReadByClassName(Archive& archive, const ClassKinds& kinds = {});

}  // namespace QV_Util

// Class-info record only (shared by reference, never read by name). Put it
// first in the class body; it leaves the access private.
#define QV_DECLARE_CLASS(Type)                                \
public:                                                       \
    static const QV_Util::ClassInfo& StaticClassInfo();       \
    const QV_Util::ClassInfo* GetClassInfo() const override;  \
                                                              \
private:

// Class-info record and factory entry (read from streams by name).
#define QV_DECLARE_FACTORY_CLASS(Type)                                    \
public:                                                                   \
    static const QV_Util::ClassInfo& StaticClassInfo();                   \
    const QV_Util::ClassInfo* GetClassInfo() const override;              \
    static int32_t RegisterClass();                                       \
    static QV_Util::Object* CreateFromArchive(QV_Util::Archive& archive); \
    static QV_Util::Object* MakeDefault();                                \
                                                                          \
private:

// Every translation unit that sees a factory class registers it before main;
// the factory ignores the repeats. Use it in the class's namespace.
#define QV_REGISTER_CLASS(Type) \
    [[maybe_unused]] static const int32_t QV_registered_##Type = Type::RegisterClass();

#define QV_DEFINE_CLASS(Type, NameText, Parent)                                       \
    const QV_Util::ClassInfo& Type::StaticClassInfo() {                               \
        static const QV_Util::ClassInfo info(NameText, &Parent::StaticClassInfo());   \
        return info;                                                                  \
    }                                                                                 \
    const QV_Util::ClassInfo* Type::GetClassInfo() const { return &StaticClassInfo(); }

#define QV_DEFINE_FACTORY_REGISTRATION(Type)                                                  \
    int32_t Type::RegisterClass() {                                                           \
        QV_Util::ClassFactory::Register(StaticClassInfo().GetClassName(), &Type::CreateFromArchive, \
                                        &Type::MakeDefault, &StaticClassInfo());              \
        return 0;                                                                             \
    }

#define QV_DEFINE_FACTORY_CLASS(Type, NameText, Parent)                    \
    QV_DEFINE_CLASS(Type, NameText, Parent)                                \
    QV_DEFINE_FACTORY_REGISTRATION(Type)                                   \
    QV_Util::Object* Type::CreateFromArchive(QV_Util::Archive& archive) {  \
        Type* object = new Type();                                         \
        object->Read(archive);                                             \
        return object;                                                     \
    }                                                                      \
    QV_Util::Object* Type::MakeDefault() { return new Type(); }

// A class that is registered by name but makes no object (abstract bases).
#define QV_DEFINE_ABSTRACT_FACTORY_CLASS(Type, NameText, Parent)                  \
    QV_DEFINE_CLASS(Type, NameText, Parent)                                       \
    QV_DEFINE_FACTORY_REGISTRATION(Type)                                          \
    QV_Util::Object* Type::CreateFromArchive(QV_Util::Archive&) { return nullptr; } \
    QV_Util::Object* Type::MakeDefault() { return nullptr; }

namespace QV_Util {
QV_REGISTER_CLASS(Object)
}
