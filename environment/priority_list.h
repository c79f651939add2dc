#pragma once
// The intrusive, priority-sorted list behind the render and update lists.
// Objects carry their own links, so joining and leaving never allocates.
#include <cstring>

namespace env_detail {

// Copies at most 30 characters into a 30-byte name and terminates it at
// its last byte, so a list entry's name holds at most 29 characters.
inline void CopyListName(char (&dst)[30], const char* src) {
    std::memset(dst, 0, sizeof dst);
    if (src) std::memcpy(dst, src, strnlen(src, sizeof dst - 1));
}

// T has members next_, prev_ (T*) and priority_ (int).
template <class T>
class PriorityList {
public:
    T* Head() const { return head_; }

    // Ascending priority; a new object goes after every equal priority, so
    // among equals creation order is processing order. A member's priority
    // never changes, so the list stays sorted: the place is found from the
    // tail, past the few objects of a higher priority.
    void Insert(T* obj) {
        T* at = tail_;
        while (at && at->priority_ > obj->priority_) at = at->prev_;
        obj->prev_ = at;
        obj->next_ = at ? at->next_ : head_;
        if (obj->next_) obj->next_->prev_ = obj;
        else tail_ = obj;
        if (at) at->next_ = obj;
        else head_ = obj;
    }

    void Remove(T* obj) {
        // A pass keeps its place even when the object it will visit next
        // leaves the list during the current call.
        if (pass_next_ == obj) pass_next_ = obj->next_;
        if (obj->prev_) obj->prev_->next_ = obj->next_;
        else if (head_ == obj) head_ = obj->next_;
        if (obj->next_) obj->next_->prev_ = obj->prev_;
        else if (tail_ == obj) tail_ = obj->prev_;
        obj->next_ = obj->prev_ = nullptr;
    }

    // Calls fn on every object from the head; fn may destroy any member of
    // the list, including the one it was called on.
    template <class Fn>
    void Walk(Fn fn) {
        T* saved = pass_next_;
        for (T* obj = head_; obj; obj = pass_next_) {
            pass_next_ = obj->next_;
            fn(obj);
        }
        pass_next_ = saved;
    }

private:
    T* head_ = nullptr;
    T* tail_ = nullptr;
    T* pass_next_ = nullptr;
};

}  // namespace env_detail
