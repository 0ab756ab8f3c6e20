/*
 * Lists and reads packaged files by calling Java's AssetManager through JNI, and gets that manager
 * and the files folder from a Context. The work is done inside a LocalFrame, so the references
 * made there go on return; assetManagerOf carries its one result out. Methods are looked up
 * through methodOf, and a raised exception is cleared before the next Java call, since JNI allows
 * very few calls while one is pending. In a JavaAssetSource its text stays in lastProblem_, which
 * a later success does not reset.
 */
#include "JavaAssets.h"

#include "JavaContext.h"

namespace runa::android {

namespace {

// Bytes moved from Java to native per read() call.
constexpr jsize kReadChunk = 64 * 1024;
// Counted over the whole file, not in a row: the 1001st read() that gives 0 bytes ends the reading
// as failed.
constexpr int kMaxEmptyReads = 1000;

// Looks up a method of `object`'s class; null (no exception pending) when it is not there.
jmethodID methodOf(JNIEnv* env, jobject object, const char* name, const char* signature) {
    jclass objectClass = env->GetObjectClass(object);
    jmethodID id = env->GetMethodID(objectClass, name, signature);
    // GetMethodID throws NoSuchMethodError for an unknown method. It is cleared here, so callers
    // need only test the id for null.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        id = nullptr;
    }
    // The id outlives this reference: it stays valid while the class is loaded, and the object
    // keeps its class loaded.
    env->DeleteLocalRef(objectClass);
    return id;
}

}  // namespace

JavaAssetSource::JavaAssetSource(JNIEnv* env, jobject assetManager)
    : env_(env), assets_(assetManager) {}

std::vector<std::string> JavaAssetSource::list(const std::string& folder) {
    std::vector<std::string> names;
    if (assets_ == nullptr) {
        return names;
    }
    LocalFrame frame(env_, 8);
    if (!frame.pushed()) {
        return names;
    }
    jmethodID listMethod =
        methodOf(env_, assets_, "list", "(Ljava/lang/String;)[Ljava/lang/String;");
    jstring path = listMethod != nullptr ? env_->NewStringUTF(folder.c_str()) : nullptr;
    jobjectArray entries = nullptr;
    // A null listMethod leaves path null too, so this one test also keeps a missing method from
    // being called.
    if (!env_->ExceptionCheck() && path != nullptr) {
        entries = static_cast<jobjectArray>(env_->CallObjectMethod(assets_, listMethod, path));
    }
    // After a throw the returned reference means nothing, so it is dropped along with clearing the
    // exception.
    if (std::string why = takeException(env_); !why.empty()) {
        lastProblem_ = why;
        entries = nullptr;
    }
    if (entries != nullptr) {
        const jsize count = env_->GetArrayLength(entries);
        for (jsize i = 0; i < count; ++i) {
            auto name = static_cast<jstring>(env_->GetObjectArrayElement(entries, i));
            if (env_->ExceptionCheck()) {
                lastProblem_ = takeException(env_);
                // The names gathered before the failure are still returned.
                break;
            }
            if (name != nullptr) {
                names.push_back(stringFrom(env_, name));
                // The frame asked for room for only 8 references; freeing each name at once keeps
                // a folder of hundreds of entries from piling them up.
                env_->DeleteLocalRef(name);
            }
        }
    }
    return names;
}

std::optional<std::string> JavaAssetSource::read(const std::string& file) {
    if (assets_ == nullptr) {
        return std::nullopt;
    }
    LocalFrame frame(env_, 8);
    if (!frame.pushed()) {
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    jmethodID openMethod =
        methodOf(env_, assets_, "open", "(Ljava/lang/String;)Ljava/io/InputStream;");
    jstring path = openMethod != nullptr ? env_->NewStringUTF(file.c_str()) : nullptr;
    jobject stream = nullptr;
    if (!env_->ExceptionCheck() && path != nullptr) {
        stream = env_->CallObjectMethod(assets_, openMethod, path);
    }
    if (std::string why = takeException(env_); !why.empty()) {
        lastProblem_ = why;
        stream = nullptr;
    }
    if (stream != nullptr) {
        jmethodID readMethod = methodOf(env_, stream, "read", "([B)I");
        // Looked up apart from read(), so that the stream is closed even when there is no read
        // method or no buffer.
        jmethodID closeMethod = methodOf(env_, stream, "close", "()V");
        jbyteArray buffer = readMethod != nullptr ? env_->NewByteArray(kReadChunk) : nullptr;
        if (!env_->ExceptionCheck() && buffer != nullptr) {
            std::string data;
            bool failed = false;
            int emptyReads = 0;
            while (true) {
                const jint got = env_->CallIntMethod(stream, readMethod, buffer);
                if (env_->ExceptionCheck()) {
                    failed = true;
                    break;
                }
                // InputStream.read gives -1 at the end of the stream; 0 is not the end.
                if (got < 0) {
                    break;
                }
                // A stream that claims more than it was given room for, or that never moves,
                // is broken; stop rather than trust it.
                if (got > kReadChunk || (got == 0 && ++emptyReads > kMaxEmptyReads)) {
                    lastProblem_ = "the stream of " + file + " misbehaves";
                    failed = true;
                    break;
                }
                // Appends got bytes behind what is there. With full reads a file of 150,000 bytes
                // grows by 65,536, 65,536 and 18,928, and the next read gives -1.
                const std::size_t old = data.size();
                data.resize(old + static_cast<std::size_t>(got));
                env_->GetByteArrayRegion(buffer, 0, got, reinterpret_cast<jbyte*>(&data[old]));
                if (env_->ExceptionCheck()) {
                    failed = true;
                    break;
                }
            }
            // A file cut short by a failure is dropped whole, while an empty file gives an empty
            // string, not nullopt.
            if (!failed) {
                bytes = std::move(data);
            }
        }
        // Must come before close(), which may not be called while an exception from reading is
        // pending.
        if (std::string why = takeException(env_); !why.empty()) {
            lastProblem_ = why;
        }
        if (closeMethod != nullptr) {
            env_->CallVoidMethod(stream, closeMethod);
            // A throw from close() is noted, but the bytes already read are kept.
            if (std::string why = takeException(env_); !why.empty()) {
                lastProblem_ = why;
            }
        }
    }
    return bytes;
}

std::string filesDirectoryOf(JNIEnv* env, jobject context) {
    if (context == nullptr) {
        return "";
    }
    LocalFrame frame(env, 4);
    if (!frame.pushed()) {
        return "";
    }
    std::string path;
    jmethodID getFilesDir = methodOf(env, context, "getFilesDir", "()Ljava/io/File;");
    jobject dir = getFilesDir != nullptr ? env->CallObjectMethod(context, getFilesDir) : nullptr;
    if (!env->ExceptionCheck() && dir != nullptr) {
        jmethodID getPath = methodOf(env, dir, "getAbsolutePath", "()Ljava/lang/String;");
        jobject text = getPath != nullptr ? env->CallObjectMethod(dir, getPath) : nullptr;
        if (!env->ExceptionCheck() && text != nullptr) {
            path = stringFrom(env, static_cast<jstring>(text));
        }
    }
    // An exception from either Java call ends here, so the caller gets "" and nothing pending.
    if (!takeException(env).empty()) {
        path.clear();
    }
    return path;
}

jobject assetManagerOf(JNIEnv* env, jobject context) {
    if (context == nullptr) {
        return nullptr;
    }
    LocalFrame frame(env, 4);
    if (!frame.pushed()) {
        return nullptr;
    }
    jmethodID getAssets =
        methodOf(env, context, "getAssets", "()Landroid/content/res/AssetManager;");
    jobject assets = getAssets != nullptr ? env->CallObjectMethod(context, getAssets) : nullptr;
    if (!takeException(env).empty()) {
        assets = nullptr;
    }
    // A plain return would hand out a reference that dies with the frame. The one given back
    // belongs to the caller, who deletes it.
    return frame.popKeeping(assets);
}

}  // namespace runa::android
