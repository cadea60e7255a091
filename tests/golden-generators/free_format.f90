! Free-format output of the suite, written from its rule: one blank before every value;
! an integer plainly; a real in the shortest decimal form that reads back to the same
! 32-bit value, fixed notation unless the exponent form (1e-05, 1.5e+06) is shorter.
module free_format
  implicit none
  private
  public :: free_real, free_int
contains

  function free_int(i) result(s)
    integer, intent(in) :: i
    character(len=:), allocatable :: s
    character(len=16) :: buf
    write (buf, '(I0)') i
    s = ' '//trim(buf)
  end function free_int

  function free_real(x) result(s)
    real, intent(in) :: x
    character(len=:), allocatable :: s
    character(len=40) :: buf, fmt
    character(len=:), allocatable :: digits, fixed, sci, sign
    real :: y
    integer :: k, e, ios, n, p
    if (x == 0.0) then
      s = ' 0'
      return
    end if
    do k = 1, 9
      write (fmt, '(A,I0,A)') '(ES30.', k - 1, 'E3)'
      write (buf, fmt) x
      read (buf, *, iostat=ios) y
      if (y == x) exit
    end do
    buf = adjustl(buf)
    sign = ''
    if (buf(1:1) == '-') then
      sign = '-'
      buf = buf(2:)
    end if
    ! buf is d.ddddE+xxx (or dE+xxx when k = 1)
    p = index(buf, 'E')
    read (buf(p + 1:), *) e
    digits = buf(1:1)
    if (p > 2) digits = digits//buf(3:p - 1)
    n = len(digits)
    do while (n > 1 .and. digits(n:n) == '0')
      n = n - 1
    end do
    digits = digits(1:n)
    ! fixed notation: value = 0.digits * 10**(e+1)
    if (e >= 0) then
      if (n <= e + 1) then
        fixed = digits//repeat('0', e + 1 - n)
      else
        fixed = digits(1:e + 1)//'.'//digits(e + 2:)
      end if
    else
      fixed = '0.'//repeat('0', -e - 1)//digits
    end if
    sci = digits(1:1)
    if (n > 1) sci = sci//'.'//digits(2:)
    write (buf, '(I2.2)') abs(e)
    if (e < 0) then
      sci = sci//'e-'//trim(buf)
    else
      sci = sci//'e+'//trim(buf)
    end if
    if (len(sci) < len(fixed)) then
      s = ' '//sign//sci
    else
      s = ' '//sign//fixed
    end if
  end function free_real

end module free_format
