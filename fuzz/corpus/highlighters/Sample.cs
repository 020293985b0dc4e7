using System;
using System.Collections.Generic;
#region Helpers
namespace Example {
    /// <summary>Doc comment</summary>
    public static class Sample {
        public static string Greet(string name) => $"Hello {name}!";
        static readonly string Path = @"C:\temp\""quoted""";
        public static int Main(string[] args) {
            var list = new List<int> { 1, 2, 0x10 };
            char c = '\'';
            return list.Count > 2 ? 0 : 1; // result
        }
    }
}
#endregion
