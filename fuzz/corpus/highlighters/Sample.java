package org.example;

import java.util.*;

/** Javadoc with @param tag */
@SuppressWarnings("unchecked")
public final class Sample<T extends Comparable<T>> {
    private static final long MAX = 0x7fff_ffffL;
    String text = """
        a text block "quoted"
        """;
    char c = '\u0041';
    public int compare(T a, T b) { return a.compareTo(b) >>> 1; } // done
}
