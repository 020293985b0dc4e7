package org.lectorn.sample;

import java.util.List;

/**
 * Documentation comment
 * over several lines.
 */
public final class Sample<T> implements Runnable {
    /* plain block
       comment */
    private static final long LIMIT = 1_000_000L;
    private double ratio = 1.5e-3, other = .5f;
    private int hex = 0xFF, binary = 0b1010;
    /**/ private char c = 'x', quote = '\'';
    private String text = "tab\t \"quoted\"";
    private String block = """
        Text block with "quotes"
        over lines""";

    @Override
    public void run() {
        var items = List.of(1, 2, 3); // line comment
        non-sealed class Inner {}
        int bad = 1 # 2;
        String $dollar = text;
    }
}
