# Symbols of punctuation globals open nothing
trace_var :$", proc { |v| puts v }
alias_global = [:$', :$`, :$/, :$;, :$\, :$!, :$0, :$-w, :$stdout]
puts "still code after"
# A %-literal left open at the end of a line is a call's first argument
eval %[
  def helper; 'it''s'; end
]
Foo.class_eval %{
  def name; "don't"; end
}
puts 'still code after'
x = total %[ 2 ]
y = a % [1]
