/*
 * Runs a static Java method by name and turns each way it can fail into a false result and a log
 * line. The checks go from cheap to costly: the names, the thread's environment, a pending
 * exception, room for references, the class, then the method. The first that fails ends the call.
 * reportOnce keeps a set of target and reason pairs under a mutex, as calls may come from several
 * threads.
 */
#include "JniHostBridge.h"

#include "HostCall.h"
#include "JavaContext.h"

namespace runa::android {

namespace {

constexpr char kLogTag[] = "jni";
// Names in log lines are cut to this many bytes; refused names can be of any length.
constexpr std::size_t kMaxLoggedTarget = 600;

// "class.method(signature)", as the log names a call.
std::string describeTarget(const std::string& className, const std::string& method,
                           const std::string& signature) {
    // Class "a/B", method "go" and signature "()V" give "a/B.go()V".
    std::string target = className + "." + method + signature;
    if (target.size() > kMaxLoggedTarget) {
        target.resize(kMaxLoggedTarget);
        target += "...";
    }
    return target;
}

}  // namespace

bool JniHostBridge::callStaticVoidMethod(const std::string& className, const std::string& method,
                                         const std::string& signature) {
    const std::string target = describeTarget(className, method, signature);
    // Comes before currentEnv, so a refused name never causes a thread to be attached.
    if (const std::string problem = hostCallProblem(className, method, signature);
        !problem.empty()) {
        reportOnce(target, "refused", "refused: " + problem);
        return false;
    }
    JNIEnv* env = currentEnv();
    if (env == nullptr) {
        reportOnce(target, "no-vm", "skipped: no Java VM is reachable from this thread");
        return false;
    }
    if (env->ExceptionCheck()) {
        // Not ours to clear: whoever raised it is still to see it when control returns to Java.
        reportOnce(target, "pending", "skipped: a Java exception is already pending");
        return false;
    }
    // Frees the class reference on return, which matters on a native thread that has no return to
    // Java to do it.
    LocalFrame frame(env, 4);
    if (!frame.pushed()) {
        reportOnce(target, "frame", "skipped: no room for JNI local references");
        return false;
    }
    bool ran = false;
    std::string why;
    jclass hostClass = findAppClass(env, className, why);
    if (hostClass == nullptr) {
        reportOnce(target, "no-class", "skipped: class not found (" + why + ")");
    } else {
        // This also initialises the class, so an exception from its static initialiser is reported
        // here, as a missing method.
        jmethodID id = env->GetStaticMethodID(hostClass, method.c_str(), signature.c_str());
        why = takeException(env);
        if (id == nullptr || !why.empty()) {
            reportOnce(target, "no-method", "skipped: no such static method (" + why + ")");
        } else {
            // Passes no arguments, which is right only because the signature was checked to be
            // "()V".
            env->CallStaticVoidMethod(hostClass, id);
            why = takeException(env);
            if (why.empty()) {
                ran = true;
            } else {
                // The method did start, so whatever it did before throwing stands even though the
                // result is false.
                reportOnce(target, "threw", "threw " + why);
            }
        }
    }
    return ran;
}

void JniHostBridge::reportOnce(const std::string& target, const std::string& reason,
                               const std::string& problem) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // insert tests and records in one step. "a/B.go()V|threw" is logged once, yet the same
        // target can still be logged for "no-class".
        if (!reported_.insert(target + "|" + reason).second) {
            return;
        }
    }
    // Outside the locked block, so other threads' reports do not wait for the log to be written.
    engine::logWith(engine::LogLevel::Warning, kLogTag, "host call %s %s", target.c_str(),
                    problem.c_str());
}

}  // namespace runa::android
