#pragma once
// What the host bridge accepts before it goes near the Java VM. The bridge passes no arguments
// and expects no result, and names go to the VM as they are, so anything that is not a plain
// class name, method name and "()V" is refused here rather than handed to JNI (where a wrong
// signature means reading arguments that were never passed).

#include <cstddef>
#include <string>

namespace runa::android {

// The longest class or method name accepted, in bytes.
inline constexpr std::size_t kMaxHostClassName = 512;

// Why the call cannot be made, or "" when it can. The class is a binary name whose parts are
// separated by '/' (or '.'), each part an ASCII Java identifier; the method is an ASCII Java
// identifier; the signature is exactly "()V".
std::string hostCallProblem(const std::string& className, const std::string& method,
                            const std::string& signature);

// "com/kavo/Host" -> "com.kavo.Host", as ClassLoader.loadClass wants it.
std::string dottedClassName(const std::string& className);
// "com.kavo.Host" -> "com/kavo/Host", as JNI's FindClass wants it.
std::string slashedClassName(const std::string& className);

}  // namespace runa::android
