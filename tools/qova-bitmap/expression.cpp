// Expressions in recipe lines: numbers worked out from the variables of a
// frame, so one recipe draws a whole animated sequence.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/qova-bitmap/recipe.h"

namespace qova_bitmap {

namespace {

// Works out an arithmetic expression while reading it, without building a tree. Run starts at Sum,
// which calls Product, then Unary, then Primary, so each level binds tighter than the one that
// called it; Primary goes back to Sum for brackets and arguments. They share the position at_,
// which moves only forward, and a false return passes straight up to Run. The text and variables
// are held by reference and must outlive the parser.
class Parser {
public:
    Parser(const std::string& text, const Variables& variables) : s_(text), vars_(variables) {}

    bool Run(double& value, std::string& why) {
        bool ok = Sum(value);
        Skip();
        // Sum stops at the first thing it cannot use, so leftovers are caught here: "1 2" fails
        // with unexpected "2".
        if (ok && at_ != s_.size()) ok = Fail("unexpected \"" + s_.substr(at_) + "\"");
        if (ok && !std::isfinite(value)) ok = Fail("the value is not a finite number");
        why = why_;
        return ok;
    }

private:
    bool Fail(const std::string& why) {
        if (why_.empty()) why_ = why;
        return false;
    }
    void Skip() {
        while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
    }
    bool Take(char c) {
        Skip();
        if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
        return false;
    }
    bool Sum(double& v) {
        if (!Product(v)) return false;
        // Looping instead of recursing groups from the left: 10-4-3 is 6-3 = 3, not 10-1 = 9.
        for (;;) {
            double r;
            if (Take('+')) {
                if (!Product(r)) return false;
                v += r;
            } else if (Take('-')) {
                if (!Product(r)) return false;
                v -= r;
            } else {
                return true;
            }
        }
    }
    bool Product(double& v) {
        if (!Unary(v)) return false;
        for (;;) {
            double r;
            if (Take('*')) {
                if (!Unary(r)) return false;
                v *= r;
            } else if (Take('/')) {
                if (!Unary(r)) return false;
                // Refused at once, because an infinity can vanish again: 1/(1/0) would come out as
                // 0 and pass the finite check in Run.
                if (r == 0) return Fail("division by zero");
                v /= r;
            } else {
                return true;
            }
        }
    }
    bool Unary(double& v) {
        if (Take('-')) {
            if (!Unary(v)) return false;
            v = -v;
            return true;
        }
        return Primary(v);
    }
    bool Primary(double& v) {
        Skip();
        if (Take('(')) return Sum(v) && (Take(')') || Fail("missing )"));
        if (at_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[at_])) || s_[at_] == '.')) {
            const char* start = s_.c_str() + at_;
            char* end = nullptr;
            // Reads the longest number it can, so "1e3" is one value; a lone "." reads nothing and
            // fails.
            v = std::strtod(start, &end);
            at_ += size_t(end - start);
            return end != start || Fail("bad number");
        }
        size_t begin = at_;
        while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) || s_[at_] == '_')) ++at_;
        std::string name = s_.substr(begin, at_ - begin);
        if (name.empty()) return Fail(at_ < s_.size() ? "unexpected \"" + s_.substr(at_) + "\"" : "missing value");
        // Take skips spaces, so "sin (0)" is a call too, and a name before a bracket is never
        // looked up as a variable.
        if (!Take('(')) {
            auto found = vars_.find(name);
            if (found == vars_.end()) return Fail("unknown variable \"" + name + "\"");
            v = found->second;
            return true;
        }
        std::vector<double> args;
        if (!Take(')')) {
            do {
                double a;
                if (!Sum(a)) return false;
                args.push_back(a);
            } while (Take(','));
            if (!Take(')')) return Fail("missing ) after the arguments of " + name);
        }
        return Call(name, args, v);
    }
    bool Call(const std::string& name, const std::vector<double>& a, double& v) {
        struct One {
            const char* name;
            double (*f)(double);
        };
        static const One ones[] = {{"sin", [](double x) { return std::sin(x); }},
                                   {"cos", [](double x) { return std::cos(x); }},
                                   {"sqrt", [](double x) { return std::sqrt(x < 0 ? 0 : x); }},
                                   {"abs", [](double x) { return std::fabs(x); }},
                                   {"floor", [](double x) { return std::floor(x); }},
                                   {"hash", Hash}};
        for (const One& o : ones)
            if (name == o.name) {
                if (a.size() != 1) return Fail(name + " takes one value");
                v = o.f(a[0]);
                return true;
            }
        // 0 means the name is unknown, as the one-value functions have already returned above.
        size_t want = name == "clamp" || name == "mix" ? 3 : name == "min" || name == "max" || name == "pow" ? 2 : 0;
        if (want == 0) return Fail("unknown function \"" + name + "\"");
        if (a.size() != want) return Fail(name + " takes " + std::to_string(want) + " values");
        // The low limit is tested first, so it wins when the limits are swapped: clamp(5, 10, 0)
        // is 10. mix does not limit its third value: mix(10, 20, 1.5) is 25. pow takes a negative
        // base as 0.
        if (name == "clamp") v = a[0] < a[1] ? a[1] : a[0] > a[2] ? a[2] : a[0];
        else if (name == "mix") v = a[0] + (a[1] - a[0]) * a[2];
        else if (name == "min") v = a[0] < a[1] ? a[0] : a[1];
        else if (name == "max") v = a[0] > a[1] ? a[0] : a[1];
        else v = std::pow(a[0] < 0 ? 0 : a[0], a[1]);
        return true;
    }
    // A fixed integer mix of the whole number, so recipes scatter shapes
    // the same way on every machine.
    static double Hash(double x) {
        // Written as a negated test so that NaN also becomes 0; the bound keeps the conversion to
        // int64_t in range.
        if (!(std::fabs(x) < 1e15)) x = 0;
        // Fractions drop out, so 2 and 2.9 hash alike; a negative number wraps, -1 giving
        // 0xFFFFFFFF.
        uint32_t h = uint32_t(int64_t(std::floor(x)) & 0xFFFFFFFF);
        h ^= h >> 16;
        h *= 0x7FEB352Du;
        h ^= h >> 15;
        h *= 0x846CA68Bu;
        h ^= h >> 16;
        // Dividing by 2^32 gives a value from 0 up to but not including 1; hash(0) is exactly 0.
        return double(h) / 4294967296.0;
    }

    const std::string& s_;
    const Variables& vars_;
    size_t at_ = 0;
    std::string why_;
};

}  // namespace

// On failure value may already hold a partial result, so use it only after true.
bool Evaluate(const std::string& expression, const Variables& variables, double& value, std::string& why) {
    return Parser(expression, variables).Run(value, why);
}

}  // namespace qova_bitmap
