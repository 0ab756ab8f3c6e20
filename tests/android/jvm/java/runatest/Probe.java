package runatest;

/** Native helpers of the JVM test, built into the test library beside the glue. */
final class Probe {
    private Probe() {}

    static native void recordLog();

    static native String[] logLines();

    static native String applicationClass();

    static native long applicationAddress();

    static native void pressBack();

    static native boolean callHost(String className, String method, String signature);

    static native boolean callHostFromNewThread(
            String className, String method, String signature, int times);

    static native boolean callHostWithPendingException(
            String className, String method, String signature);

    static native String dataDirectory();

    static native String resourceRoot();

    static native byte[] readResource(String name);

    static native boolean writeSetting(String key, String value);
}
