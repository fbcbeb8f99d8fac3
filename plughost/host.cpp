/*
 * Creates the one host on first use, returns it to a fresh state, and sums up what its accounting
 * still holds. balanced gives the verdict and report the details: violations first, then live
 * strings, then live objects.
 */
#include "host.h"

#include <sstream>

namespace plughost {

Host &host()
{
    static Host *instance = new Host(); // never destroyed: plug-ins may call in at exit
    return *instance;
}

Host::Host() : accounting_(dispose_string, dispose_object) {}
Host::~Host() = default;

void Host::reset()
{
    services_ = ServiceSettings();
    faults = Faults();
    forget_strings();
    forget_objects();
    accounting_.clear_violations();
}

bool Host::balanced() const { return violations().empty() && live_strings() == 0 && live_objects() == 0; }

std::string Host::report() const
{
    std::ostringstream out;
    for (const Violation &v : violations())
        out << "violation: " << v.what << "\n";
    for (HostString s : live_string_handles()) {
        // substr clamps, so a shorter text is printed whole and a longer one as its first 40
        // bytes.
        std::string_view text = text_of(s).substr(0, 40);
        out << "string alive with " << references(s) << " reference(s): \"" << text << "\"\n";
    }
    for (HostObject o : live_object_handles())
        out << body_of(o)->class_name() << " alive with " << references(o) << " reference(s)\n";
    return out.str();
}

} // namespace plughost
