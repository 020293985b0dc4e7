// C# sample
#region Usings
using System;
#endregion
#if DEBUG // a comment after the directive
#define TRACE
#endif

namespace Lectorn.Sample
{
    /// <summary>Documentation comment.</summary>
    public sealed class Greeter : IDisposable
    {
        /* block comment
           over two lines */
        private const int Count = 0x10;
        private readonly double ratio = 1.5e3, other = 2.5m;
        private string path = @"C:\Temp\";
        private string multi = @"first line
""second"" line";
        private string raw = """
            raw "text"
            """;

        public string Greet(string name, int @class)
        {
            char c = 'x', quote = '\'';
            var text = $"Hello, {name}! {(@class > 0 ? "yes" : "no")}";
            var verbatimInterpolated = $@"{name}\folder";
            return text + c + ` + path;
        }

        public async Task<int> RunAsync() => await Task.FromResult(42);
    }
}
