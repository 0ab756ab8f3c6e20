package runalaunch;

import java.io.File;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Runs the JVM test harness from a class loader of its own, as an app's classes are loaded on a
 * phone: the system class loader (all that JNI's FindClass sees on a thread the VM did not
 * start) does not know them.
 *
 * <p>Arguments: the harness classes folder, then the harness's own arguments.
 */
public final class Launcher {
    private Launcher() {}

    public static void main(String[] args) throws Exception {
        if (args.length < 1) {
            System.err.println("usage: Launcher HARNESS_CLASSES [ARGS...]");
            System.exit(2);
        }
        URL classes = new File(args[0]).toURI().toURL();
        String[] rest = new String[args.length - 1];
        System.arraycopy(args, 1, rest, 0, rest.length);
        try (URLClassLoader loader =
                new URLClassLoader(new URL[] {classes}, ClassLoader.getSystemClassLoader())) {
            Class<?> harness = Class.forName("runatest.JniHarness", true, loader);
            Method main = harness.getMethod("main", String[].class);
            main.invoke(null, (Object) rest);
        }
    }
}
