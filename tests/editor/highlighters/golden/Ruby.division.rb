# Kernel method names used as local variables divide
p = 10
r = 4
c = p / r
d = p /r
puts /ab+c/.match?(line)
p(/x+/)
p %w[a b]
puts %(quoted text)
format = "%d items"
pp format % 3
puts "still code after"
